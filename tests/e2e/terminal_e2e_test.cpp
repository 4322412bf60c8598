// The sysop's terminal with the real test door: the screen drawn in the
// pane, the PC line characters as their glyphs, the terminal put back on
// every way out with the last picture left on it, stops and continues,
// terminals that cannot show the screen.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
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
    // Every signal that would end the process ends the door through its one
    // way out; the quit key still dies as it would have, terminal put back.
    struct Case {
        int sig;
        int exitCode;
    };
    for (Case c : {Case{SIGTERM, 0}, Case{SIGINT, 0}, Case{SIGHUP, 0}, Case{SIGUSR1, 0}, Case{SIGUSR2, 0},
                   Case{SIGALRM, 0}, Case{SIGVTALRM, 0}, Case{SIGXCPU, 0}, Case{SIGPIPE, 0}, Case{SIGRTMIN, 0},
                   Case{SIGQUIT, 128 + SIGQUIT}}) {
        StartAtPrompt();
        ASSERT_TRUE(SignalDoor(run_, c.sig)) << c.sig;
        EXPECT_EQ(WaitForExit(run_), c.exitCode) << c.sig;
        EXPECT_TRUE(TerminalRestored(run_)) << c.sig;
        StopDoor(run_);
    }
}

std::string TrimRight(std::string r) {
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

// Each row without the blanks at its end.
std::vector<std::string> Trimmed(std::vector<std::string> rows) {
    for (auto& r : rows) r = TrimRight(r);
    return rows;
}

TEST_F(TerminalRun, TheLastScreenStaysInItsColoursWithThePromptBelow) {
    // The door's own end and a signal: the rows up to the last non-blank one
    // (the status line, row 25) on the normal screen, one row up for the
    // line the shell's prompt takes below them.
    for (std::string end : {"F10", "SIGTERM"}) {
        StartAtPrompt();
        std::vector<std::string> shown = Trimmed(CaptureScreen(run_));
        if (end == "F10") SendKeys(run_, "F10");
        else ASSERT_TRUE(SignalDoor(run_, SIGTERM));
        ASSERT_EQ(WaitForExit(run_), 0) << end;
        std::vector<std::string> plain = CaptureScreen(run_);
        std::vector<std::string> left = Trimmed(plain);
        std::string styled;
        for (const auto& row : CaptureStyledScreen(run_)) styled += row + "\n";
        EXPECT_NE(styled.find("\033[91mZentrel/3 Test Door"), std::string::npos) << end << "\n" << styled;
        EXPECT_EQ(plain[23].substr(0, 10), "John Smith") << end << "\n" << ScreenText(run_);
        EXPECT_EQ(TrimRight(plain[24]), "") << end << "\n" << ScreenText(run_);
        if (end == "F10") {
            EXPECT_NE(ScreenText(run_).find("The SYSOP has terminated this Door!"), std::string::npos) << ScreenText(run_);
        } else {
            for (std::size_t r = 1; r < 24; ++r) EXPECT_EQ(left[r - 1], shown[r]) << "row " << r + 1;
            // The status line as it was, but for its countdown, which moves on
            // every second while the door waits.
            EXPECT_EQ(left[23].substr(0, 73), shown[24].substr(0, 73));
            EXPECT_TRUE(std::regex_match(left[23].substr(73), std::regex("1[01][0-9]:[0-9][0-9]"))) << left[23];
        }
        EXPECT_TRUE(TerminalRestored(run_)) << end;
        StopDoor(run_);
    }
}

TEST_F(TerminalRun, AShortTerminalShowsTheBottomRowsAndKeepsThemAtTheEnd) {
    run_ = StartDoor(dir_, {}, {}, 24);
    ASSERT_TRUE(LogOnLocally(run_)) << ScreenText(run_);
    // Pane row 24 is the screen's row 25: the status line.
    EXPECT_EQ(CaptureScreen(run_)[23].substr(0, 10), "John Smith") << ScreenText(run_);
    ASSERT_TRUE(SignalDoor(run_, SIGTERM));
    ASSERT_EQ(WaitForExit(run_), 0);
    EXPECT_EQ(CaptureScreen(run_)[22].substr(0, 10), "John Smith") << ScreenText(run_);
}

TEST_F(TerminalRun, ASmallerTerminalShowsWhatFitsAndTheFullScreenComesBack) {
    StartAtPrompt();
    ResizePane(run_, 40, 10);
    // The bottom-left 40x10 of the screen, cut at the edge rather than
    // wrapped: the status line on the pane's last row, the logon box gone.
    EXPECT_TRUE(WaitForText(run_, "\nJohn Smith")) << ScreenText(run_);
    EXPECT_EQ(CaptureScreen(run_)[9].substr(0, 10), "John Smith") << ScreenText(run_);
    EXPECT_EQ(ScreenText(run_).find("Local Logon"), std::string::npos) << ScreenText(run_);
    // The door goes on where it cannot be seen whole.
    TypeText(run_, "small");
    SendKeys(run_, "Enter");
    ResizePane(run_, 80, 25);
    // Redrawn whole: the text right of column 40, the rows above.
    EXPECT_TRUE(WaitForText(run_, "(or leave blank for Orlo Sysop):")) << ScreenText(run_);
    EXPECT_TRUE(WaitForText(run_, "You typed: small")) << ScreenText(run_);
    EXPECT_TRUE(WaitForText(run_, "Sample Door Node: 1")) << ScreenText(run_);
    ASSERT_TRUE(WaitForText(run_, "Press a Key")) << ScreenText(run_);
    TypeText(run_, "k");
    EXPECT_TRUE(WaitForText(run_, "You pressed: k")) << ScreenText(run_);
}

TEST_F(TerminalRun, AStopPutsTheTerminalBackAndContinuingTakesItAgain) {
    run_ = StartStoppableDoor(dir_);
    ASSERT_TRUE(LogOnLocally(run_)) << ScreenText(run_);
    ASSERT_TRUE(SignalDoor(run_, SIGTSTP));
    // The settings and the normal screen back while the door is stopped.
    EXPECT_TRUE(WaitForStopWithTerminalBack(run_));
    EXPECT_EQ(ScreenText(run_).find("Local Logon"), std::string::npos) << ScreenText(run_);
    ContinueDoor(run_);
    EXPECT_TRUE(WaitForText(run_, "Local Logon")) << ScreenText(run_);
    EXPECT_TRUE(WaitForText(run_, "Type a String!: ")) << ScreenText(run_);
    TypeText(run_, "back");
    SendKeys(run_, "Enter");
    EXPECT_TRUE(WaitForText(run_, "You typed: back")) << ScreenText(run_);
}

TEST_F(TerminalRun, TheSizeComesFromTheTerminalNotFromLinesAndColumns) {
    for (std::string size : {"10", "30000"}) {
        StartAtPrompt({"LINES=" + size, "COLUMNS=" + size});
        EXPECT_TRUE(WaitForText(run_, "(or leave blank for Orlo Sysop):")) << size << "\n" << ScreenText(run_);
        EXPECT_EQ(Row(25).substr(0, 10), "John Smith") << size << "\n" << ScreenText(run_);
        StopDoor(run_);
    }
}

TEST_F(TerminalRun, AnUnknownTermDrawsWithTheBasicDescription) {
    StartAtPrompt({"TERM=doorkit-no-such-terminal"});
    EXPECT_NE(ScreenText(run_).find("Zentrel/3 Test Door"), std::string::npos) << ScreenText(run_);
    EXPECT_EQ(Row(25).substr(0, 10), "John Smith") << ScreenText(run_);
}

TEST_F(TerminalRun, ATerminalThatCannotShowTheScreenSaysSoAndStillTakesTheKeys) {
    // No TERM, a dumb one, stdout elsewhere: one line says so, the keys typed
    // reach the door and it runs to its end, the terminal put back.
    struct Case {
        const char* env;
        const char* redirect;
        const char* said;
    };
    for (Case c : {Case{"TERM=", "", "doorkit: TERM is not set"}, Case{"TERM=dumb", "", "doorkit: TERM=dumb cannot"},
                   Case{"TERM=xterm", "> /dev/null", "doorkit: stdout is not a terminal"}}) {
        run_ = StartDoor(dir_, {}, {c.env}, 25, c.redirect);
        EXPECT_TRUE(WaitForText(run_, c.said)) << c.env << "\n" << ScreenText(run_);
        TypeText(run_, "John Smith\rhello\rk42\r");
        EXPECT_EQ(WaitForExit(run_), 0) << c.env << "\n" << ScreenText(run_);
        EXPECT_TRUE(TerminalRestored(run_)) << c.env;
        EXPECT_EQ(ScreenText(run_).find("Zentrel"), std::string::npos) << c.env << "\n" << ScreenText(run_);
        StopDoor(run_);
    }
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

TEST_F(TerminalRun, AUtf8KeyIsOneKeyInALocaleWithoutUtf8) {
    // A minimal system sets no LANG, and its terminal still types UTF-8:
    // "é" is the key pressed, and the number typed after it all arrives.
    StartAtPrompt({"LC_ALL=C"});
    TypeText(run_, "cafe\r");
    ASSERT_TRUE(WaitForText(run_, "Press a Key")) << ScreenText(run_);
    TypeText(run_, "\u00e9");
    ASSERT_TRUE(WaitForText(run_, "Enter a Number Between 1 and 300: ")) << ScreenText(run_);
    // Without UTF-8 the screen draws it as its plain letter.
    EXPECT_NE(ScreenText(run_).find("You pressed: e "), std::string::npos) << ScreenText(run_);
    TypeText(run_, "42\r");
    EXPECT_TRUE(WaitForText(run_, "You entered : 42")) << ScreenText(run_);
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
