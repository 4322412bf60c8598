// The sysop's terminal with the real test door: the screen drawn in the
// pane, the PC line characters as their glyphs, the terminal put back on a
// signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/local_door_run.h"

namespace {

using TerminalRun = LocalDoorRun;

TEST_F(TerminalRun, TitleAndStatusLineInThePane) {
    StartAtPrompt();
    std::vector<std::string> rows = CaptureScreen(run_);
    EXPECT_NE(ScreenText(run_).find("Zentrel/3 Test Door"), std::string::npos) << ScreenText(run_);
    EXPECT_EQ(rows[24].substr(0, 10), "John Smith") << rows[24];
}

TEST_F(TerminalRun, LineCharactersShowAsTheirGlyphsInAnyLocale) {
    // In a locale without UTF-8 the lines come from the terminal's own
    // line-drawing set; either way the pane holds the Unicode line.
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        StartAtPrompt({locale});
        SendKeys(run_, "F1");
        EXPECT_TRUE(WaitForText(run_, "F2=Chat \u2502 F3=Chat Window \u2502")) << locale << "\n" << ScreenText(run_);
        EXPECT_TRUE(WaitForText(run_, "\u250C\u2500\u2500")) << locale << "\n" << ScreenText(run_);
        EXPECT_EQ(ScreenText(run_).find('?'), std::string::npos) << locale << "\n" << ScreenText(run_);
        StopDoor(run_);
    }
}

TEST_F(TerminalRun, SignalsEndTheDoorWithZeroAndTheTerminalBack) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        StartAtPrompt();
        ASSERT_TRUE(SignalDoor(run_, sig)) << sig;
        EXPECT_EQ(WaitForExit(run_), 0) << sig;
        EXPECT_TRUE(TerminalRestored(run_)) << sig;
        StopDoor(run_);
    }
}

TEST_F(TerminalRun, ASmallerTerminalShowsWhatFitsAndTheFullScreenComesBack) {
    StartAtPrompt();
    ResizePane(run_, 40, 10);
    // The top-left 40x10 of the screen, cut at the edge rather than wrapped.
    EXPECT_TRUE(WaitForText(run_, "Please enter your name below (or leave b\n")) << ScreenText(run_);
    EXPECT_EQ(ScreenText(run_).find("lank for Orlo"), std::string::npos) << ScreenText(run_);
    // The door goes on below what can be seen.
    TypeText(run_, "small");
    SendKeys(run_, "Enter");
    ResizePane(run_, 80, 25);
    // Redrawn whole: the text right of column 40, the rows below 10.
    EXPECT_TRUE(WaitForText(run_, "(or leave blank for Orlo Sysop):")) << ScreenText(run_);
    EXPECT_TRUE(WaitForText(run_, "You typed: small")) << ScreenText(run_);
    EXPECT_TRUE(WaitForText(run_, "Sample Door Node: 1")) << ScreenText(run_);
    ASSERT_TRUE(WaitForText(run_, "Press a Key")) << ScreenText(run_);
    TypeText(run_, "k");
    EXPECT_TRUE(WaitForText(run_, "You pressed: k")) << ScreenText(run_);
}

TEST_F(TerminalRun, KeysFromTheTerminalReachTheDoor) {
    StartAtPrompt();
    // Cursor and editing keys add nothing to a line; "é" is the PC's 130,
    // shown again as "é".
    TypeText(run_, "cafe");
    SendKeys(run_, "Left Home End Delete F5 PageUp Insert");
    SendKeys(run_, "Enter");
    EXPECT_TRUE(WaitForText(run_, "You typed: cafe")) << ScreenText(run_);
    ASSERT_TRUE(WaitForText(run_, "Press a Key")) << ScreenText(run_);
    TypeText(run_, "\u00e9");
    EXPECT_TRUE(WaitForText(run_, "You pressed: \u00e9")) << ScreenText(run_);
}

TEST_F(TerminalRun, ControlCIsAKeyNotAnEnd) {
    StartAtPrompt();
    SendKeys(run_, "C-c");
    TypeText(run_, "x");
    SendKeys(run_, "Enter");
    EXPECT_TRUE(WaitForText(run_, "You typed: x")) << ScreenText(run_);
    EXPECT_EQ(WaitForExit(run_, 100), -1);
}

}  // namespace
