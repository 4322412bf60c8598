// The real test door on a terminal, run locally from the title to the
// farewell, with the sysop keys and both limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/local_door_run.h"

namespace {

using TestDoorRun = LocalDoorRun;

// True when the screen holds these rows one under the other, each compared
// without its trailing blanks.
bool RowsInOrder(const DoorRun& run, const std::vector<std::string>& rows) {
    std::vector<std::string> screen = CaptureScreen(run);
    for (auto& r : screen) r.erase(r.find_last_not_of(' ') + 1);
    for (std::size_t top = 0; top + rows.size() <= screen.size(); ++top) {
        bool same = true;
        for (std::size_t i = 0; i < rows.size() && same; ++i) same = screen[top + i] == rows[i];
        if (same) return true;
    }
    return false;
}

TEST_F(TestDoorRun, FromTitleToFarewellWithEditingAndNumbers) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (Case c : {Case{"42", "You entered : 42"}, Case{"500", "You entered : 300"}, Case{"-20", "You entered : 65516"},
                   Case{"$1F", "You entered : 31"}, Case{"many", "You entered : 65535"}}) {
        StartAtPrompt();
        EXPECT_TRUE(WaitForText(run_, "Zentrel/3 Test Door"));
        TypeText(run_, "helxo");
        SendKeys(run_, "BSpace BSpace");
        TypeText(run_, "lo wrld");
        SendKeys(run_, "Escape");
        // Past the escape delay, so the Esc is a key and not a sequence's start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        TypeText(run_, "hello world");
        SendKeys(run_, "Enter");
        EXPECT_TRUE(WaitForText(run_, "You typed: hello world")) << ScreenText(run_);
        EXPECT_TRUE(WaitForText(run_, "Press a Key"));
        EXPECT_TRUE(RowsInOrder(run_, {"Zentrel/3 Test Door", "", "Type a String!: hello world",
                                       "You typed: hello world", "Press a Key"}))
            << ScreenText(run_);
        TypeText(run_, "k");
        EXPECT_TRUE(WaitForText(run_, "You pressed: k"));
        EXPECT_TRUE(WaitForText(run_, "Enter a Number Between 1 and 300: "));
        TypeText(run_, c.typed);
        SendKeys(run_, "Enter");
        EXPECT_TRUE(WaitForText(run_, c.shown)) << c.typed << "\n" << ScreenText(run_);
        EXPECT_TRUE(WaitForText(run_, "Thanks for chosing Zentrel/3"));
        EXPECT_TRUE(RowsInOrder(run_, {"You pressed: k", std::string("Enter a Number Between 1 and 300: ") + c.typed,
                                       c.shown, "", "Thanks for chosing Zentrel/3"}))
            << ScreenText(run_);
        EXPECT_EQ(WaitForExit(run_), 0);
        EXPECT_TRUE(TerminalRestored(run_));
        StopDoor(run_);
    }
}

TEST_F(TestDoorRun, StatusLineAndSysopKeys) {
    StartAtPrompt();
    // The local logon gives 120 minutes; the door name is centred by its node part.
    std::string status = Row(25);
    EXPECT_EQ(status.substr(0, 10), "John Smith") << status;
    EXPECT_EQ(status.substr(32, 23), "Sample Door Node: 1 (0)") << status;
    EXPECT_EQ(status.substr(73, 4), "119:") << status;

    SendKeys(run_, "F1");
    EXPECT_TRUE(WaitForText(run_, "F2=Chat \u2502 F3=Chat Window")) << ScreenText(run_);
    SendKeys(run_, "F1");
    EXPECT_TRUE(WaitForText(run_, "John Smith"));

    SendKeys(run_, "F7");
    EXPECT_TRUE(WaitForText(run_, "124:")) << Row(25);
    SendKeys(run_, "F8");
    SendKeys(run_, "F8");
    EXPECT_TRUE(WaitForText(run_, "114:")) << Row(25);

    SendKeys(run_, "F10");
    EXPECT_TRUE(WaitForText(run_, "The SYSOP has terminated this Door!")) << ScreenText(run_);
    auto seen = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForExit(run_), 0);
    // The door lingers half a second so the caller can read the message.
    EXPECT_GE(std::chrono::steady_clock::now() - seen, std::chrono::milliseconds(300));
    EXPECT_TRUE(TerminalRestored(run_));
}

TEST_F(TestDoorRun, IdleLimitEndsTheDoor) {
    // Four door minutes pass in about two seconds.
    StartAtPrompt({"DOORKIT_CLOCK_RATE=120"});
    EXPECT_TRUE(WaitForText(run_, "User KeyBoard Input Time Exceeded", 8000)) << ScreenText(run_);
    EXPECT_EQ(WaitForExit(run_), 0);
    EXPECT_TRUE(TerminalRestored(run_));
}

TEST_F(TestDoorRun, TimeLimitEndsTheDoorAtTheNextStatusUpdate) {
    StartAtPrompt();
    // 120 minutes: 24 presses of F8 leave none, the 25th ends the door.
    for (int i = 0; i < 24; ++i) SendKeys(run_, "F8");
    EXPECT_TRUE(WaitForText(run_, "-1:")) << Row(25);
    EXPECT_EQ(WaitForExit(run_, 300), -1);
    SendKeys(run_, "F8");
    // Shown where the status line left the cursor, on row 25 of the whole
    // screen, so the message wraps and scrolls.
    EXPECT_TRUE(WaitForText(run_, "(*** Time limit exceeded")) << ScreenText(run_);
    EXPECT_EQ(WaitForExit(run_), 0);
}

}  // namespace
