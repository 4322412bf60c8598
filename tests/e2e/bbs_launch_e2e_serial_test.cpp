// The test door started as a Linux BBS starts it: DOOR32.SYS in a node
// folder named without its closing separator, the door on a pty, the caller
// on that pty, on a loopback port the door connects to, or on a socket the
// door inherits, and SIGHUP when the caller leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/bbs_launcher.h"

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
    BbsLaunch run_;
};

// The BBS's stdio mode with no setting at all: DOOR32.SYS's handle -1 puts
// the caller on the pty; Backspace as DEL corrects a typo; the caller's
// leaving ends the door through its carrier-lost exit.
TEST_F(BbsLaunchTest, StdioModeTakesTheLineFromDoor32AndTheCallersDelErases) {
    ASSERT_TRUE(BbsStart(run_, {BbsMode::kStdio, Door32Text(2, -1), {}, {}}));
    ASSERT_TRUE(BbsCallerSees(run_, kPrompt)) << run_.got;
    BbsCallerTypes(run_, "helo\x7Flo\r");
    ASSERT_TRUE(BbsCallerSees(run_, "You typed: hello\n\r")) << run_.got;
    EXPECT_NE(Log().find("node 1: COM1: the drop file's line (telnet, handle -1) is stdio"), std::string::npos)
        << Log();
    BbsCallerLeaves(run_);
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

}  // namespace
