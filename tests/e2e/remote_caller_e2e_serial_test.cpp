// The real test door with a caller on COM1: the sysop in a tmux pane, the
// caller on a TCP socket (the door connecting out, or reached by a telnet
// client), on an inherited descriptor or on a pty pair, through the kit's
// UART driver and through the FOSSIL driver.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/caller_line.h"
#include "support/endpoint_pump.h"
#include "support/screen_cells.h"
#include "support/tmux_harness.h"

namespace {

constexpr const char* kDropped = "User Has Dropped Carrier - Returning to BBS";

// The pane's rows without their trailing blanks, one line each.
std::string Rows(const DoorRun& run) {
    std::string all;
    for (const std::string& row : CaptureScreen(run)) all += TrimRight(row) + "\n";
    return all;
}

// The driver switch on the command line: none for the UART driver.
struct Driver {
    const char* name;
    std::vector<std::string> args;
};
const Driver kDrivers[] = {{"uart", {}}, {"fossil", {"/F"}}};

// What the caller receives for the whole script when typing "hello", "k"
// and "42" (the colour command only for an ANSI caller).
std::string Transcript(bool ansi, const std::string& typed = "hello", const std::string& pressed = "k") {
    return std::string(ansi ? "\x1B[;1;31m" : "") + "Zentrel/3 Test Door\n\r\n\rType a String!: " + typed +
           "\r\nYou typed: " + typed + "\n\rPress a Key\n\rYou pressed: " + pressed +
           "\n\rEnter a Number Between 1 and 300: 42\r\nYou entered : 42\n\r\n\rThanks for chosing Zentrel/3\n\r";
}

class RemoteDoor : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeExampleDoorDir(); }
    void TearDown() override { End(); }

    // Everything of one run gone, for the next row of a table.
    void End() {
        if (caller_ >= 0) close(caller_);
        caller_ = -1;
        CallerClose(listener_);
        for (DoorRun* r : {&run_, &client_})
            if (!r->socket.empty()) StopDoor(*r);
        run_ = DoorRun();
        client_ = DoorRun();
        got_.clear();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        dir_.clear();
    }
    void Next() {
        End();
        SetUp();
    }

    // A DOOR.SYS for COM1 and the door started, connecting to the caller.
    bool StartConnected(const std::vector<std::string>& args, bool ansi = true, int connect = 38400,
                        std::vector<std::string> env = {}) {
        WriteDoorSys(dir_, 1, connect, ansi);
        listener_ = CallerListen();
        env.push_back("DOORKIT_COM1=connect:127.0.0.1:" + std::to_string(listener_.port));
        run_ = StartDoor(dir_, args, env);
        caller_ = CallerAccept(listener_);
        return caller_ >= 0;
    }

    // A DOOR.SYS for COM1 and the door started the way a BBS hands a door its
    // caller: the connection already made, on an inherited descriptor.
    bool StartInherited(const std::vector<std::string>& args) {
        WriteDoorSys(dir_, 1, 38400, true);
        listener_ = CallerListen();
        std::string command = "cd '" + dir_ + "' && exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener_.port) +
                              " && exec env DOORKIT_COM1=fd:3 '" + DOORKIT_TESTDOOR + "'";
        for (const auto& a : args) command += " " + a;
        run_ = StartProgram({"bash", "-c", command});
        caller_ = CallerAccept(listener_);
        return caller_ >= 0;
    }

    // Reads what the caller gets until 'text' arrives.
    bool Until(const std::string& text, int timeoutMs = 5000) { return CallerReadUntil(caller_, got_, text, timeoutMs); }

    // Answers the three prompts as a caller.
    void PlayScript(const std::string& typed = "hello", const std::string& pressed = "k") {
        ASSERT_TRUE(Until("Type a String!: ")) << got_;
        CallerSend(caller_, typed + "\r");
        ASSERT_TRUE(Until("Press a Key\n\r")) << got_;
        CallerSend(caller_, pressed);
        ASSERT_TRUE(Until("Enter a Number Between 1 and 300: ")) << got_;
        CallerSend(caller_, "42\r");
    }

    std::string dir_;
    CallerListener listener_;
    int caller_ = -1;
    std::string got_;
    DoorRun run_;
    DoorRun client_;
};

TEST_F(RemoteDoor, TheWholeScriptReachesTheCallerByteForByte) {
    struct Case {
        bool ansi;
        std::vector<std::string> env;
    };
    for (const Driver& d : kDrivers) {
        for (const Case& c : {Case{true, {}}, Case{false, {}}}) {
            ASSERT_TRUE(StartConnected(d.args, c.ansi, 38400, c.env)) << d.name;
            PlayScript();
            EXPECT_TRUE(CallerSeesClose(caller_, got_)) << d.name;
            EXPECT_EQ(got_, Transcript(c.ansi)) << d.name << " ansi " << c.ansi;
            EXPECT_EQ(WaitForExit(run_), 0) << d.name;
            EXPECT_TRUE(WaitForText(run_, "Thanks for chosing Zentrel/3")) << ScreenText(run_);
            Next();
        }
    }
}

TEST_F(RemoteDoor, AHangUpAtAPromptIsTheCarrierLostExit) {
    for (const Driver& d : kDrivers) {
        ASSERT_TRUE(StartConnected(d.args)) << d.name;
        ASSERT_TRUE(Until("Type a String!: ")) << d.name << got_;
        CallerSend(caller_, "hel");
        ASSERT_TRUE(Until("hel"));
        close(caller_);
        caller_ = -1;
        EXPECT_TRUE(WaitForText(run_, kDropped)) << d.name << "\n" << ScreenText(run_);
        EXPECT_EQ(WaitForExit(run_), 0) << d.name;
        Next();
    }
}

TEST_F(RemoteDoor, NoCallerOnTheLineEndsTheDoorBeforeTheTitle) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool hungUp;  // the caller left before the door started
    };
    const Case cases[] = {
        {"caller gone, uart", {}, true},
        {"caller gone, fossil", {"/F"}, true},
        {"port 5, uart", {"/C5"}, false},
        {"port 5, fossil", {"/C5", "/F"}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartInherited(c.args)) << c.name;
        if (c.hungUp) {
            close(caller_);
            caller_ = -1;
        }
        EXPECT_TRUE(WaitForText(run_, kDropped)) << c.name << "\n" << ScreenText(run_);
        EXPECT_EQ(WaitForExit(run_), 0) << c.name;
        EXPECT_EQ(ScreenText(run_).find("Zentrel"), std::string::npos) << c.name;
        if (caller_ >= 0) {
            EXPECT_TRUE(CallerSeesClose(caller_, got_)) << c.name;
            EXPECT_EQ(got_, "") << c.name;
        }
        Next();
    }
}

TEST_F(RemoteDoor, AHangUpSignalDropsTheCarrierOfAnInheritedLine) {
    for (const Driver& d : kDrivers) {
        ASSERT_TRUE(StartInherited(d.args)) << d.name;
        ASSERT_TRUE(Until("Type a String!: ")) << d.name << got_;
        ASSERT_TRUE(SignalDoor(run_, SIGHUP)) << d.name;
        EXPECT_TRUE(WaitForText(run_, kDropped)) << d.name << "\n" << ScreenText(run_);
        EXPECT_EQ(WaitForExit(run_), 0) << d.name;
        Next();
    }
}

TEST_F(RemoteDoor, ALocalKeyGoesBeforeTheCallersKey) {
    for (const Driver& d : kDrivers) {
        ASSERT_TRUE(StartConnected(d.args)) << d.name;
        ASSERT_TRUE(Until("Type a String!: ")) << got_;
        CallerSend(caller_, "hello\r");
        ASSERT_TRUE(Until("Press a Key\n\r")) << got_;
        // Both keys arrive while the door is held, so both wait when it goes on.
        int pid = DoorPid(run_);
        ASSERT_GT(pid, 0);
        kill(pid, SIGSTOP);
        CallerSend(caller_, "r");
        TypeText(run_, "l");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGCONT);
        EXPECT_TRUE(Until("You pressed: l\n\rEnter a Number Between 1 and 300: r")) << d.name << got_;
        EXPECT_TRUE(WaitForText(run_, "Enter a Number Between 1 and 300: r")) << ScreenText(run_);
        Next();
    }
}

TEST_F(RemoteDoor, APasteIsEchoedWhole) {
    std::string pasted;
    for (int i = 0; i < 2000; ++i) pasted += static_cast<char>('a' + i % 26);
    for (const Driver& d : kDrivers) {
        for (int speed : {38400, 115200}) {
            ASSERT_TRUE(StartConnected(d.args, true, speed)) << d.name;
            ASSERT_TRUE(Until("Type a String!: ")) << got_;
            got_.clear();
            CallerSend(caller_, pasted + "\r");
            EXPECT_TRUE(Until("\r\nYou typed: ", 10000)) << d.name << " " << speed << " got " << got_.size();
            EXPECT_EQ(got_.substr(0, got_.find("\r\n")), pasted) << d.name << " " << speed;
            Next();
        }
    }
}

TEST_F(RemoteDoor, AUtf8CallerTypesAndReadsPcCharacters) {
    struct Case {
        const char* typed;  // as the caller's terminal sends it
        const char* shown;  // the sysop's screen, PC glyphs as Unicode
    };
    for (const Driver& d : kDrivers) {
        for (Case c : {Case{"\xC3\xA9", "You pressed: \xC3\xA9"}, Case{"\xE2\x94\x80", "You pressed: \xE2\x94\x80"}}) {
            ASSERT_TRUE(StartConnected(d.args, true, 38400, {"DOORKIT_COM1_CHARSET=utf8"})) << d.name;
            PlayScript("hello", c.typed);
            EXPECT_TRUE(CallerSeesClose(caller_, got_));
            EXPECT_EQ(got_, Transcript(true, "hello", c.typed)) << d.name;
            EXPECT_TRUE(WaitForText(run_, c.shown)) << ScreenText(run_);
            Next();
        }
    }
}

TEST_F(RemoteDoor, ATelnetClientTypesInCharacterModeWithOneEcho) {
    for (const Driver& d : kDrivers) {
        WriteDoorSys(dir_, 1, 38400, true);
        int port = FreeTcpPort();
        run_ = StartDoor(dir_, d.args, {"DOORKIT_COM1=listen:127.0.0.1:" + std::to_string(port)});
        // The client dials once the door listens, as a caller would; sooner is refused.
        ASSERT_TRUE(WaitForText(run_, "waits for a caller", 10000)) << d.name << "\n" << ScreenText(run_);
        client_ = StartProgram({"telnet", "127.0.0.1", std::to_string(port)});
        ASSERT_TRUE(WaitForText(client_, "Type a String!: ", 10000)) << d.name << "\n" << ScreenText(client_);
        // Character mode: every key reaches the door as it is typed.
        TypeText(client_, "hel");
        EXPECT_TRUE(WaitForText(run_, "Type a String!: hel")) << ScreenText(run_);
        TypeText(client_, "lo");
        SendKeys(client_, "Enter");
        ASSERT_TRUE(WaitForText(client_, "You typed: hello")) << ScreenText(client_);
        std::string screen = Rows(client_);
        EXPECT_NE(screen.find("Type a String!: hello\nYou typed: hello\n"), std::string::npos) << screen;
        // Nothing of the negotiation reached the door's line.
        EXPECT_TRUE(WaitForText(run_, "You typed: hello")) << ScreenText(run_);
        std::string sysop = Rows(run_);
        EXPECT_NE(sysop.find("Type a String!: hello\nYou typed: hello\n"), std::string::npos) << sysop;
        SendKeys(client_, "k");
        TypeText(client_, "42");
        SendKeys(client_, "Enter");
        EXPECT_EQ(WaitForExit(run_), 0);
        EXPECT_TRUE(WaitForText(client_, "Thanks for chosing Zentrel/3")) << ScreenText(client_);
        Next();
    }
}

// Only the line named, as a BBS on COM2 or COM4 would: the port's UART is
// wired to IRQ 3 as on a PC, the door's standard IRQ for it.
TEST_F(RemoteDoor, ACallerOnCom2OrCom4IsHeardOnThePortsStandardIrq) {
    for (int port : {2, 4}) {
        SCOPED_TRACE(port);
        WriteDoorSys(dir_, port, 38400, true);
        listener_ = CallerListen();
        run_ = StartDoor(dir_, {},
                         {"DOORKIT_COM" + std::to_string(port) + "=connect:127.0.0.1:" + std::to_string(listener_.port)});
        caller_ = CallerAccept(listener_);
        ASSERT_GE(caller_, 0) << Rows(run_);
        PlayScript();
        EXPECT_TRUE(Until("Thanks for chosing Zentrel/3\n\r")) << got_ << Rows(run_);
        EXPECT_EQ(got_, Transcript(true));
        EXPECT_EQ(WaitForExit(run_), 0);
        Next();
    }
}

TEST_F(RemoteDoor, ACallerOnAPtyPairDevice) {
    for (const Driver& d : kDrivers) {
        PtyPair pair = StartPtyPair(dir_);
        ASSERT_TRUE(std::filesystem::exists(pair.callerSide));
        caller_ = open(pair.callerSide.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(caller_, 0);
        WriteDoorSys(dir_, 1, 38400, true);
        run_ = StartDoor(dir_, d.args, {"DOORKIT_COM1=" + pair.doorSide});
        PlayScript();
        EXPECT_TRUE(Until("Thanks for chosing Zentrel/3\n\r")) << got_;
        EXPECT_EQ(got_, Transcript(true)) << d.name;
        EXPECT_EQ(WaitForExit(run_), 0);
        StopPtyPair(pair);
        Next();
    }
}

}  // namespace
