// The one-liner wall with a caller on Debian's telnet client, through the
// door's listening COM1: the caller adds a line, then hangs up, and the
// visit is logged as a hang-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/caller_line.h"
#include "support/endpoint_pump.h"
#include "support/oneliner_dir.h"
#include "support/tmux_harness.h"

namespace {

TEST(OneLinerCaller, ATelnetCallerAddsALineAndHangsUp) {
    std::string dir = MakeOneLinerDir();
    WriteDoorSys(dir, 1, 38400, true);
    int port = FreeTcpPort();
    DoorRun door = StartOneLiner(dir, {"DOORKIT_COM1=listen:127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(WaitForText(door, "waits for a caller", 10000)) << ScreenText(door);
    DoorRun caller = StartProgram({"telnet", "127.0.0.1", std::to_string(port)});
    ASSERT_TRUE(WaitForText(caller, "[Q]uit:", 10000)) << ScreenText(caller);
    std::string screen = ScreenText(caller);
    EXPECT_THAT(screen, ::testing::HasSubstr("-- The One-Liner Wall -- at Orlos BBS!"));
    EXPECT_THAT(screen, ::testing::ContainsRegex("Welcome, JOHN SMITH\\.  Time left: [0-9]+ min\\."));
    EXPECT_THAT(screen, ::testing::HasSubstr("The wall is empty"));
    TypeText(caller, "a");
    ASSERT_TRUE(WaitForText(caller, "Your line: ")) << ScreenText(caller);
    TypeText(caller, "hello by telnet");
    SendKeys(caller, "Enter");
    ASSERT_TRUE(WaitForText(caller, "JOHN SMITH           hello by telnet")) << ScreenText(caller);
    // The clear homed the caller's cursor: the title is on the first row.
    EXPECT_THAT(CaptureScreen(caller)[0], ::testing::HasSubstr("The One-Liner Wall"));
    StopDoor(caller);  // the caller's client goes, and the line with it
    EXPECT_EQ(WaitForExit(door, 10000), 0);
    std::vector<std::string> log = FileLines(dir + "/ONELINER.LOG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::EndsWith("Node 1 JOHN SMITH left the wall (hung up), lines added: 1"));
    StopDoor(door);
    std::filesystem::remove_all(dir);
}

}  // namespace
