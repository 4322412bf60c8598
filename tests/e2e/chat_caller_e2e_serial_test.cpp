// Both chats between the sysop in a real terminal and a caller on a socket:
// what the caller's terminal (libvterm) shows and what the sysop's screen
// shows are one picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/caller_line.h"
#include "support/caller_screen.h"
#include "support/tmux_harness.h"

namespace {

class ChatWithCaller : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeExampleDoorDir();
        screen_ = CallerScreenNew(80, 24);
    }
    void TearDown() override {
        if (caller_ >= 0) close(caller_);
        CallerClose(listener_);
        StopDoor(run_);
        CallerScreenFree(screen_);
        std::filesystem::remove_all(dir_);
    }

    // The door started with an ANSI caller on COM1, both sides at the first prompt.
    void StartWithCaller() {
        WriteDoorSys(dir_, 1, 38400, true);
        listener_ = CallerListen();
        run_ = StartDoor(dir_, {}, {"DOORKIT_COM1=connect:127.0.0.1:" + std::to_string(listener_.port),
                                    "DOORKIT_COM1_CHARSET=utf8"});
        caller_ = CallerAccept(listener_);
        ASSERT_GE(caller_, 0) << ScreenText(run_);
        ASSERT_TRUE(WaitForCaller("Type a String!:")) << CallerText();
        ASSERT_TRUE(WaitForText(run_, "Type a String!: ")) << ScreenText(run_);
    }

    // Renders what reached the caller after a short quiet.
    void Drain() {
        std::string got;
        CallerReadQuiet(caller_, got, 30);
        CallerScreenFeed(screen_, got);
    }

    // Rows 1 to 24 without their trailing blanks; row 25 is the sysop's.
    std::string CallerText() {
        std::string all;
        for (int row = 1; row <= 24; ++row) all += TrimRight(CallerScreenRow(screen_, row)) + "\n";
        return all;
    }
    std::string SysopText() {
        std::vector<std::string> rows = CaptureScreen(run_);
        std::string all;
        for (int row = 1; row <= 24; ++row) all += TrimRight(rows[static_cast<size_t>(row - 1)]) + "\n";
        return all;
    }

    bool WaitForCaller(const std::string& text, int timeoutMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            Drain();
            if (CallerText().find(text) != std::string::npos) return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // Both sides show 'text', and then the same 24 rows.
    void ExpectOnePicture(const std::string& text) {
        ASSERT_TRUE(WaitForCaller(text)) << CallerText();
        ASSERT_TRUE(WaitForText(run_, text)) << ScreenText(run_);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (CallerText() != SysopText() && std::chrono::steady_clock::now() < end) Drain();
        EXPECT_EQ(CallerText(), SysopText());
    }

    static std::string TrimRight(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    std::string dir_;
    CallerListener listener_;
    int caller_ = -1;
    DoorRun run_;
    CallerScreen* screen_ = nullptr;
};

TEST_F(ChatWithCaller, SplitChatIsOnePictureOnBothScreens) {
    StartWithCaller();
    SendKeys(run_, "F3");
    ExpectOnePicture("[ Chat Mode ]");
    TypeText(run_, "hello caller");
    ExpectOnePicture("hello caller");
    CallerSend(caller_, "hi sysop");
    ExpectOnePicture("hi sysop");
    // Each pane in its colour, the rule and its label in theirs.
    EXPECT_EQ(CallerScreenFore(screen_, 1, 1), 11);
    EXPECT_EQ(CallerScreenFore(screen_, 1, 14), 15);
    EXPECT_EQ(CallerScreenFore(screen_, 1, 12), 1);
    EXPECT_EQ(CallerScreenFore(screen_, 36, 12), 15);
    // A long row from the caller carries its last word to the next row.
    CallerSend(caller_, ", a row long enough to carry the last word of it on to the next row of this pane");
    ExpectOnePicture("this pane");
    EXPECT_EQ(TrimRight(CallerScreenRow(screen_, 14)), "hi sysop, a row long enough to carry the last word of it on to the next row")
        << CallerText();
    EXPECT_EQ(TrimRight(CallerScreenRow(screen_, 15)), "of this pane") << CallerText();
    // The caller's ESC is ignored; the sysop's ends the chat.
    CallerSend(caller_, "\x1b" "!");
    ExpectOnePicture("pane!");
    SendKeys(run_, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CallerSend(caller_, "x\r");
    ASSERT_TRUE(WaitForCaller("You typed: x")) << CallerText();
}

TEST_F(ChatWithCaller, LineChatIsOnePictureOnBothScreens) {
    StartWithCaller();
    SendKeys(run_, "F2");
    ExpectOnePicture("Chat mode enabled. ESC exits.");
    TypeText(run_, "hi");
    ExpectOnePicture("hi");
    CallerSend(caller_, "yo");
    ExpectOnePicture("hiyo");
    // The prompt's row, an empty one, the opening text, then the typing.
    EXPECT_EQ(CallerScreenFore(screen_, 1, 5), 9) << CallerText();
    EXPECT_EQ(CallerScreenFore(screen_, 3, 5), 14) << CallerText();
    CallerSend(caller_, "\x1b");
    ExpectOnePicture("hiyoChat has been Ended.");
    EXPECT_EQ(CallerScreenFore(screen_, 5, 5), 14) << CallerText();
}

TEST_F(ChatWithCaller, AHangUpInAChatEndsTheDoorWithTheChatOnTheScreen) {
    StartWithCaller();
    SendKeys(run_, "F3");
    ExpectOnePicture("[ Chat Mode ]");
    CallerSend(caller_, "bye");
    ExpectOnePicture("bye");
    close(caller_);
    caller_ = -1;
    EXPECT_TRUE(WaitForText(run_, "User Has Dropped Carrier - Returning to BBS")) << ScreenText(run_);
    EXPECT_NE(ScreenText(run_).find("[ Chat Mode ]"), std::string::npos) << ScreenText(run_);
    EXPECT_EQ(WaitForExit(run_), 0);
}

}  // namespace
