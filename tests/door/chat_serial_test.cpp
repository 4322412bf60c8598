// Both chats with a caller on COM1 over a memory endpoint, the sysop's keys
// on a pipe: the two take turns, each waiting for the other's echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/uart_driver.h"
#include "config/config_fixture.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/startup.h"
#include "platform/host/cp437.h"
#include "platform/host/endpoint.h"
#include "platform/host/memory_endpoint.h"
#include "platform/host/sysop_terminal.h"
#include "platform/keys.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"
#include "support/caller_line.h"
#include "support/caller_screen.h"
#include "support/door_world.h"
#include "support/screen_dump.h"

namespace {

using namespace config_test;

// One turn: once the caller has been sent 'after' (counted on from the last
// turn's match), one side types 'keys'. Keys of one side keep their order
// anyway; the wait matters where the side changes and before the end.
struct Turn {
    enum Side { kSysop, kCaller } side;
    std::string keys;
    std::string after;
};

// The sysop's F10 as a terminal sends it: the eject ends every run, with
// the chat still on the screen.
constexpr const char* kEject = "\x1B[21~";

// The child's record of the line, shared by the door's thread and the
// caller's.
std::mutex gLineLock;
std::string gSent;  // every byte the caller was sent

constexpr const char* kSentMark = "\nCALLER WAS SENT\n";

void WriteSent() {
    std::lock_guard<std::mutex> hold(gLineLock);
    std::fputs(kSentMark, stderr);
    for (unsigned char c : gSent) std::fprintf(stderr, "%02X", c);
    std::fputc('\n', stderr);
}

std::string TakeSent() {
    std::uint8_t buf[4096];
    int n = MemoryEndpointTake(1, buf, sizeof buf);
    std::lock_guard<std::mutex> hold(gLineLock);
    gSent.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n > 0 ? n : 0));
    return gSent;
}

// The caller's side and the sysop's fingers: plays the turns, then stops.
// The sysop's keys go through a pipe the door reads, so the door's thread
// alone touches its key queue.
void PlayTurns(std::vector<Turn> turns, int sysopKeys) {
    size_t from = 0;
    for (const Turn& t : turns) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        size_t at = std::string::npos;
        while ((at = TakeSent().find(t.after, from)) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (at == std::string::npos) {
            std::fprintf(stderr, "\nturn never came: after [%s]\n", t.after.c_str());
            if (write(sysopKeys, kEject, 5) < 0) std::perror("sysop keys");
            return;
        }
        from = at + t.after.size();
        switch (t.side) {
            case Turn::kSysop:
                if (write(sysopKeys, t.keys.data(), t.keys.size()) < 0) std::perror("sysop keys");
                break;
            case Turn::kCaller:
                MemoryEndpointPush(1, reinterpret_cast<const std::uint8_t*>(t.keys.data()), static_cast<int>(t.keys.size()));
                break;
        }
    }
}

struct ChatRun {
    ScreenDump screen;  // the sysop's, at the end
    std::string sent;   // what the caller was sent from the chat key on
};

class ChatOverTheLine : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        // The fresh PC's bus thread serves the memory caller on COM1.
        MemoryEndpointAttach(1);
        BusStart();
        CopySource("examples/DROP.INI");
        WriteDoorSys(".", 1, 28800, true);
        SetArgs({"/F"});
    }

    // The door with its caller, the sysop pressing 'chatKey' at the first
    // key wait, then the turns; the last one ejects the caller.
    ChatRun Chat(int chatKey, const std::vector<Turn>& turns) {
        std::string report;
        EXPECT_EXIT(
            {
                DoorStartSequence();
                // What the start-up sent is not part of the chat.
                std::uint8_t buf[4096];
                while (MemoryEndpointTake(1, buf, sizeof buf) > 0) {
                }
                int keys[2];
                if (pipe(keys) != 0) std::abort();
                TerminalReadInputFrom(keys[0]);
                DumpScreenAtExit();
                std::atexit(WriteSent);
                std::thread(PlayTurns, turns, keys[1]).detach();
                PressExtended(chatKey);
                for (;;) GetKey();
            },
            ::testing::ExitedWithCode(0), ::testing::Truly([&](const std::string& s) {
                report = s;
                return true;
            }));
        ChatRun run;
        run.screen = ParseScreenDump(report);
        size_t at = report.rfind(kSentMark);
        if (at != std::string::npos) {
            at += std::string(kSentMark).size();
            for (; at + 1 < report.size() && report[at] != '\n'; at += 2)
                run.sent += static_cast<char>(std::strtol(report.substr(at, 2).c_str(), nullptr, 16));
        }
        EXPECT_TRUE(run.screen.complete()) << report;
        EXPECT_EQ(report.find("turn never came"), std::string::npos) << report;
        return run;
    }
};

// The PC characters from 128 on as a UTF-8 terminal gets them.
std::string Utf8(const std::string& pc) {
    std::string out;
    for (unsigned char c : pc) {
        if (c < 128) out += static_cast<char>(c);
        else out += Cp437ToUtf8(c);
    }
    return out;
}

// What a caller's terminal shows for the bytes, rows 'first' to 'last'.
std::vector<std::string> CallerRows(const std::string& sent, int first, int last) {
    CallerScreen* screen = CallerScreenNew(80, 24);
    CallerScreenFeed(screen, Utf8(sent));
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(TrimRight(CallerScreenRow(screen, row)));
    CallerScreenFree(screen);
    return rows;
}

std::vector<std::string> SysopRows(const ScreenDump& screen, int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(Utf8(screen.Row(row)));
    return rows;
}

constexpr const char* kSysopColor = "\x1B[;1;34m";   // 9
constexpr const char* kCallerColor = "\x1B[;1;33m";  // 14

TEST_F(ChatOverTheLine, LineChatSendsAColourOnlyWhenTheTypistChanges) {
    ChatRun run = Chat(kF2, {
                                {Turn::kSysop, "hi", "ESC exits.\n\r"},
                                {Turn::kCaller, "yo", "hi"},
                                {Turn::kCaller, "u", "yo"},
                                {Turn::kSysop, "ab", "u"},
                                {Turn::kCaller, "\x1B", "ab"},
                                {Turn::kSysop, kEject, "Chat has been Ended.\n\r"},
                            });
    EXPECT_EQ(run.sent, std::string("\n\r\x1B[;1;31mChat mode enabled. ESC exits.\n\r") + kSysopColor + "hi" +
                            kCallerColor + "yo" + "u" + kSysopColor + "ab" + kCallerColor +
                            // The end: the last side's colour on the old background.
                            kCallerColor + "\x1B[40m" + "Chat has been Ended.\n\r");
    // The caller's terminal shows what the sysop sees (the prompt is not
    // part of what was sent).
    EXPECT_EQ(run.screen.Row(2), "Chat mode enabled. ESC exits.");
    EXPECT_EQ(CallerRows(run.sent, 2, 3), SysopRows(run.screen, 2, 3));
    EXPECT_EQ(run.screen.Attr(3, 3), 0x0E);  // the caller's "yo"
    EXPECT_EQ(run.screen.Attr(6, 3), 0x09);  // the sysop's "ab"
}

TEST_F(ChatOverTheLine, SplitChatKeepsTheCallerInTheLowerPane) {
    const std::string e74(74, 'e');
    const std::string tenRows(10, '\r');
    ChatRun run = Chat(kF3, {
                                {Turn::kCaller, "ab", "[ Chat Mode ]"},
                                {Turn::kSysop, "x", "b"},
                                // The caller's ESC is ignored.
                                {Turn::kCaller, "\x1B" "c", "x"},
                                // Row 24's last word is carried to row 14 when the pane restarts.
                                {Turn::kCaller, tenRows + "ddd " + e74 + "f", "c"},
                                // CR on row 24: the next key restarts the pane; nothing scrolls.
                                {Turn::kCaller, tenRows + "\r" + "g", "f"},
                                {Turn::kSysop, kEject, "g"},
                            });
    // Every key sends its pane's colour, then its position.
    const std::string white = "\x1B[;1;37m\x1B[40m";
    EXPECT_THAT(run.sent, ::testing::HasSubstr(white + "\x1B[14;1fa" + white + "\x1B[14;2fb" + "\x1B[;1;36m\x1B[40m" +
                                               "\x1B[1;1fx" + white + white + "\x1B[14;3fc"));
    EXPECT_THAT(run.sent, ::testing::HasSubstr("\x1B[13;1f\x1B[K\x1B[14;1f\x1B[K"));

    EXPECT_EQ(run.screen.Row(1), "x");
    EXPECT_EQ(run.screen.Attr(1, 1), 0x0B);
    EXPECT_EQ(run.screen.Row(12).substr(35, 13), "[ Chat Mode ]");  // nothing scrolled
    EXPECT_EQ(run.screen.Row(14), "g");
    EXPECT_EQ(run.screen.Attr(1, 14), 0x0F);
    // The eject's message comes under row 14 on both sides.
    EXPECT_EQ(CallerRows(run.sent, 1, 14), SysopRows(run.screen, 1, 14));
}

TEST_F(ChatOverTheLine, SplitChatCarriesTheCallersWordToTheNextRow) {
    const std::string e70(70, 'e');
    ChatRun run = Chat(kF3, {
                                {Turn::kCaller, "hello " + e70 + "fz", "[ Chat Mode ]"},
                                // Once the carried word is shown again, in one piece.
                                {Turn::kSysop, kEject, e70 + "fz"},
                            });
    EXPECT_EQ(run.screen.Row(14), "hello");
    EXPECT_EQ(run.screen.Row(15), e70 + "fz");
    EXPECT_EQ(CallerRows(run.sent, 1, 15), SysopRows(run.screen, 1, 15));
}

}  // namespace
