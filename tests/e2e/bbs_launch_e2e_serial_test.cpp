// The test door started as a Linux BBS starts it: DOOR32.SYS in a node
// folder named without its closing separator, the door on a pty, the caller
// on that pty, on a loopback port the door connects to, or on a socket the
// door inherits, and SIGHUP when the caller leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/bbs_launcher.h"
#include "support/caller_line.h"
#include "support/tmux_harness.h"

namespace {

constexpr const char* kPrompt = "Type a String!: ";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool ExitedWithZero(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

class BbsLaunchTest : public ::testing::Test {
protected:
    void TearDown() override { BbsEnd(run_); }
    std::string Log() { return ReadFile(run_.doorDir + "/doorkit.log"); }
    // The log once it holds 'text', or as it is after 3 s.
    std::string LogWith(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        std::string log = Log();
        while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            log = Log();
        }
        return log;
    }
    BbsLaunch run_;
};

// The BBS's stdio mode with no setting at all: DOOR32.SYS's handle -1 puts
// the caller on the pty, whose first bytes are the door's title (nothing of
// the sysop's terminal, which the door never opens there); Backspace as DEL
// corrects a typo; the caller's leaving ends the door through its
// carrier-lost exit.
TEST_F(BbsLaunchTest, StdioModeTakesTheLineFromDoor32AndTheCallersDelErases) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, Door32Text(2, -1), {}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    {
        std::lock_guard<std::mutex> hold(run_.lock);
        std::size_t title = run_.got.find("Zentrel/3 Test Door");
        ASSERT_NE(title, std::string::npos);
        EXPECT_TRUE(std::regex_match(run_.got.substr(0, title), std::regex("(\x1B\\[[0-9;]*m)*")))
            << "before the title: " << ::testing::PrintToString(run_.got.substr(0, title));
    }
    BbsCallerTypes(run_, "helo\x7Flo\r");
    ASSERT_TRUE(BbsCallerSees(run_, "You typed: hello\n\r")) << run_.got;
    EXPECT_NE(Log().find("node 1: COM1: the drop file's line (telnet, handle -1) is stdio"), std::string::npos)
        << Log();
    BbsCallerLeaves(run_);
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
}

// A caller with one minute who never types, on a clock 60 times fast: the
// time limit ends the door while it waits for the key, once that minute and
// one further whole minute have passed, well before the idle limit.
TEST_F(BbsLaunchTest, TimeLimitEndsTheDoorWhileItWaitsForAKey) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, Door32Text(2, -1, "John Smith", 1), {"DOORKIT_CLOCK_RATE=60"}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(BbsCallerSees(run_, "(*** Time limit exceeded ***)\n\r\n\r", 10000)) << run_.got;
    // Two door minutes are two seconds here; the idle limit would take four.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
}

// Socket mode: the door connects to the BBS's port named in DOORKIT_COM1; a
// UTF-8 caller's é arrives as the PC's é (130) while the output stays as it is.
TEST_F(BbsLaunchTest, SocketModeWithUtf8InputDecodesTheCallersTyping) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kSocket, Door32Text(2, -1), {"DOORKIT_COM1_CHARSET=utf8-in"}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    BbsCallerTypes(run_, "x\r");
    ASSERT_TRUE(BbsCallerSees(run_, "Press a Key")) << run_.got;
    // One key, not the two bytes of its UTF-8 form.
    BbsCallerTypes(run_, "\u00E9");
    EXPECT_TRUE(BbsCallerSees(run_, "You pressed: \x82\n\r")) << run_.got;
    BbsCallerLeaves(run_);
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
}

// One menu entry serves callers whose terminals send UTF-8 and callers whose
// terminals send the PC's characters: both the stdio entry (no setting) and
// the socket entry (with any-in) read é from either. The log names the line
// and its character set in both modes.
TEST_F(BbsLaunchTest, OneEntryReadsUtf8AndCp437Callers) {
    const struct {
        BbsMode mode;
        std::vector<std::string> env;
        std::string logged;
    } entries[] = {
        {BbsMode::kStdio, {}, "node 1: COM1 is stdio, charset any-in, DEL bs\n"},
        {BbsMode::kSocket, {"DOORKIT_COM1_CHARSET=any-in"}, ", charset any-in, DEL bs\n"},
    };
    for (const auto& entry : entries) {
        for (const char* typed : {"\u00E9", "\x82"}) {
            SCOPED_TRACE(std::string(entry.mode == BbsMode::kStdio ? "stdio " : "socket ") +
                         ::testing::PrintToString(std::string(typed)));
            ASSERT_TRUE(BbsStart(run_, {entry.mode, Door32Text(2, -1), entry.env, {}}));
            ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
            BbsCallerTypes(run_, "x\r");
            ASSERT_TRUE(BbsCallerSees(run_, "Press a Key")) << run_.got;
            BbsCallerTypes(run_, typed);
            EXPECT_TRUE(BbsCallerSees(run_, "You pressed: \x82\n\r")) << run_.got;
            std::string log = Log();
            EXPECT_NE(log.find(entry.logged), std::string::npos) << log;
            if (entry.mode == BbsMode::kSocket) {
                EXPECT_NE(log.find("COM1: the drop file's line (telnet, handle -1) gives way to DOORKIT_COM1\n"),
                          std::string::npos)
                    << log;
            }
            BbsCallerLeaves(run_);
            EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
            BbsEnd(run_);
        }
    }
}

// The BBS hands its caller's socket over as a descriptor that DOOR32.SYS
// names: the door speaks telnet on it without any setting.
TEST_F(BbsLaunchTest, HandedOverSocketNamedInDoor32SpeaksTelnet) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kHandle, Door32Text(2, kBbsHandleFd), {}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    EXPECT_EQ(run_.got.find("\xFF\xFB\x01"), 0u) << "the offer to echo comes first";
    BbsCallerTypes(run_, "hi\r\n");
    EXPECT_TRUE(BbsCallerSees(run_, "You typed: hi\n\r")) << run_.got;
    EXPECT_NE(Log().find("COM1: the drop file's line (telnet, handle 5) is fd:5 speaking telnet"), std::string::npos)
        << Log();
    BbsCallerLeaves(run_);
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
}

// With no drop file the door runs local, its caller still on stdio: the
// caller's hang-up ends it instead of leaving it in the local logon.
TEST_F(BbsLaunchTest, LocalDoorWithItsCallerOnStdioEndsAtTheHangUp) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, "", {"DOORKIT_COM1=stdio"}, {}}));
    ASSERT_EQ(BbsWaitExit(run_, 300), -1) << "the door waits in the local logon";
    BbsCallerLeaves(run_);
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_, 3000)));
}

// A settings warning never reaches a caller on stdio: it goes to the log in
// the door's folder, one line with date, time and node.
TEST_F(BbsLaunchTest, WarningsOfACallerOnStdioGoToTheLog) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, Door32Text(2, -1), {"DOORKIT_COM1=stdio", "DOORKIT_CLOCK_RATE=fast"}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    EXPECT_EQ(run_.got.find("DOORKIT"), std::string::npos) << run_.got;
    std::string log = Log();
    EXPECT_TRUE(std::regex_search(log, std::regex(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d node 1: DOORKIT_CLOCK_RATE=\"fast\" is not usable; using 1\n")))
        << log;
    BbsCallerLeaves(run_);
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
}

// A log that is a FIFO or a symbolic link: the door neither waits on it nor
// writes through it.
TEST_F(BbsLaunchTest, ALogThatIsAFifoOrALinkNeitherHangsTheDoorNorIsFollowed) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("doorkit-bbs-log-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "passwd") << "root:x:0:0::/root:/bin/sh\n";
    fs::create_symlink(dir / "passwd", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* log : {"link", "dangling", "fifo"}) {
        SCOPED_TRACE(log);
        std::string setting = "DOORKIT_LOG=" + (dir / log).string();
        ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, Door32Text(2, -1), {setting}, {}}));
        ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
        BbsCallerTypes(run_, "hello\r");
        ASSERT_TRUE(BbsCallerSees(run_, "You typed: hello\n\r")) << run_.got;
        // Said once, before the screen opens, as any warning of the start.
        std::string said = "doorkit: the log " + (dir / log).string() + " cannot be written: it is ";
        EXPECT_EQ(run_.got.find(said), 0u) << run_.got;
        EXPECT_EQ(run_.got.rfind("doorkit: "), 0u) << run_.got;
        BbsCallerLeaves(run_);
        EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
        BbsEnd(run_);
        EXPECT_EQ(ReadFile((dir / "passwd").string()), "root:x:0:0::/root:/bin/sh\n");
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
    fs::remove_all(dir);
}

// The BBS's SIGHUP comes right after the door closed the caller's socket
// (0 to 600 microseconds after, as a BBS reacts), while the door puts
// everything back: every run still ends with exit code 0, the pty's
// settings as the BBS made them, and the door's last picture on the normal
// screen.
TEST_F(BbsLaunchTest, HangUpSignalAtTheCloseLetsTheWayOutFinish) {
    constexpr int kRuns = 40;
    int settingsLost = 0;
    int picturesLost = 0;
    for (int i = 0; i < kRuns; ++i) {
        BbsDoor door{BbsMode::kSocket, Door32Text(2, -1), {}, {}};
        door.hupAfterCloseUs = (i % 4) * 200;
        ASSERT_TRUE(BbsStart(run_, door));
        ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
        BbsCallerTypes(run_, "hello\rk42\r");
        ASSERT_TRUE(ExitedWithZero(BbsWaitExit(run_))) << "run " << i;
        termios now{};
        ASSERT_TRUE(BbsPtySettings(run_, now));
        if (now.c_lflag != run_.started.c_lflag || now.c_iflag != run_.started.c_iflag ||
            now.c_oflag != run_.started.c_oflag)
            ++settingsLost;
        {
            std::lock_guard<std::mutex> hold(run_.lock);
            std::size_t normal = run_.screen.rfind("\x1B[?1049l");
            if (normal == std::string::npos ||
                run_.screen.find("Thanks for chosing Zentrel/3", normal) == std::string::npos)
                ++picturesLost;
        }
        BbsEnd(run_);
    }
    EXPECT_EQ(settingsLost, 0) << "of " << kRuns;
    EXPECT_EQ(picturesLost, 0) << "of " << kRuns;
}

// A real telnet client on the socket the BBS hands over: it answers the
// door's questions with its terminal type and window size, and an xterm
// gets UTF-8 both ways.
TEST_F(BbsLaunchTest, TelnetCallersXtermGetsUtf8) {
    CallerListener listener = CallerListen();
    DoorRun client = StartProgram({"env", "TERM=xterm", "telnet", "127.0.0.1", std::to_string(listener.port)});
    BbsDoor door{BbsMode::kHandle, Door32Text(2, kBbsHandleFd), {}, {}};
    door.handedFd = CallerAccept(listener, 10000);
    CallerClose(listener);
    ASSERT_GE(door.handedFd, 0) << ScreenText(client);
    ASSERT_TRUE(BbsStart(run_, door));
    ASSERT_TRUE(WaitForText(client, kPrompt, 10000)) << ScreenText(client);
    std::string log = Log();
    EXPECT_TRUE(std::regex_search(log, std::regex("COM1: the caller's terminal is xterm, 80x25: utf8\n",
                                                  std::regex::icase)))
        << log;
    TypeText(client, "x");
    SendKeys(client, "Enter");
    ASSERT_TRUE(WaitForText(client, "Press a Key")) << ScreenText(client);
    TypeText(client, "\u00E9");
    EXPECT_TRUE(WaitForText(client, "You pressed: \u00E9")) << ScreenText(client);
    TypeText(client, "42");
    SendKeys(client, "Enter");
    EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
    StopDoor(client);
}

// A caller whose terminal names a BBS type, or nothing within 1 s, gets
// the PC's character set: its UTF-8 é is two keys, the first of them 0xC3.
TEST_F(BbsLaunchTest, TelnetCallersBbsTerminalOrSilenceGetsCp437) {
    using namespace std::string_literals;
    const struct {
        std::string answer;  // WILL TTYPE, its IS, and the window size
        std::string later;   // sent a little later
        const char* logged;
    } cases[] = {
        {"\xFF\xFB\x18\xFF\xFA\x18\x00" "ANSI-BBS\xFF\xF0\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s, "",
         "COM1: the caller's terminal is ANSI-BBS, 80x24: cp437\n"},
        // The size after the type, within the wait, is logged too.
        {"\xFF\xFB\x18\xFF\xFA\x18\x00" "ANSI-BBS\xFF\xF0"s, "\xFF\xFA\x1F\x00\x84\x00\x2B\xFF\xF0"s,
         "COM1: the caller's terminal is ANSI-BBS, 132x43: cp437\n"},
        {"", "", "COM1: the caller's terminal named no type within 1 s: cp437\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(BbsStart(run_, {BbsMode::kHandle, Door32Text(2, kBbsHandleFd), {}, {}}));
        BbsCallerTypes(run_, c.answer);
        if (!c.later.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            BbsCallerTypes(run_, c.later);
        }
        ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
        std::string log = LogWith(c.logged);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        BbsCallerTypes(run_, "x\r");
        ASSERT_TRUE(BbsCallerSees(run_, "Press a Key")) << run_.got;
        BbsCallerTypes(run_, "\u00E9");
        EXPECT_TRUE(BbsCallerSees(run_, "You pressed: \xC3")) << run_.got;
        BbsCallerLeaves(run_);
        EXPECT_TRUE(ExitedWithZero(BbsWaitExit(run_)));
        BbsEnd(run_);
    }
}

}  // namespace
