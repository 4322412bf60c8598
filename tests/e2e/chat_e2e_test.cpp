// The sysop's chats in the real test door on a terminal: from every prompt,
// and back to it with the door going on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/local_door_run.h"

namespace {

using ChatRun = LocalDoorRun;

const std::string kRuleStart = "\u2550\u2550\u2550\u2550\u2550";  // the rule's double line

// Esc, then past the escape delay so that what follows is a key of its own.
void Escape(const DoorRun& run) {
    SendKeys(run, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Opens the chat with 'key', types "hi" in it and shows that the chat took
// it; then ends it with Esc.
void ChatOnce(const DoorRun& run, const std::string& key) {
    SendKeys(run, key);
    if (key == "F2") {
        ASSERT_TRUE(WaitForText(run, "Chat mode enabled. ESC exits.")) << ScreenText(run);
        TypeText(run, "hi");
        ASSERT_TRUE(WaitForText(run, "hi")) << ScreenText(run);
        Escape(run);
        ASSERT_TRUE(WaitForText(run, "hiChat has been Ended.")) << ScreenText(run);
    } else {
        ASSERT_TRUE(WaitForText(run, "[ Chat Mode ]")) << ScreenText(run);
        TypeText(run, "hi");
        ASSERT_TRUE(WaitForText(run, "hi")) << ScreenText(run);
        std::vector<std::string> rows = CaptureScreen(run);
        EXPECT_EQ(rows[0].substr(0, 3), "hi ") << ScreenText(run);
        EXPECT_EQ(rows[11].substr(0, kRuleStart.size()), kRuleStart) << ScreenText(run);
        EXPECT_EQ(rows[24].substr(0, 10), "John Smith") << ScreenText(run);  // the status line stays
        Escape(run);
        // The chat's end clears the screen.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ScreenText(run).find("[ Chat Mode ]") != std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(ScreenText(run).find("[ Chat Mode ]"), std::string::npos) << ScreenText(run);
    }
}

TEST_F(ChatRun, BothChatsFromEveryPromptAndBackToIt) {
    for (const char* key : {"F2", "F3"}) {
        StartAtPrompt();
        // The text prompt, halfway through the line: the line is kept.
        TypeText(run_, "hel");
        ChatOnce(run_, key);
        TypeText(run_, "lo");
        SendKeys(run_, "Enter");
        EXPECT_TRUE(WaitForText(run_, "You typed: hello")) << key << "\n" << ScreenText(run_);
        // The key prompt.
        ASSERT_TRUE(WaitForText(run_, "Press a Key"));
        ChatOnce(run_, key);
        TypeText(run_, "k");
        EXPECT_TRUE(WaitForText(run_, "You pressed: k")) << key << "\n" << ScreenText(run_);
        // The number prompt.
        ASSERT_TRUE(WaitForText(run_, "Enter a Number Between 1 and 300: "));
        TypeText(run_, "4");
        ChatOnce(run_, key);
        TypeText(run_, "2");
        SendKeys(run_, "Enter");
        EXPECT_TRUE(WaitForText(run_, "You entered : 42")) << key << "\n" << ScreenText(run_);
        EXPECT_EQ(WaitForExit(run_), 0);
        EXPECT_TRUE(TerminalRestored(run_));
        StopDoor(run_);
    }
}

TEST_F(ChatRun, NoIdleLimitWhileChatting) {
    // Four door minutes pass in about two seconds.
    StartAtPrompt({"DOORKIT_CLOCK_RATE=120"});
    SendKeys(run_, "F3");
    ASSERT_TRUE(WaitForText(run_, "[ Chat Mode ]")) << ScreenText(run_);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(WaitForExit(run_, 0), -1) << ScreenText(run_);
    TypeText(run_, "still here");
    EXPECT_TRUE(WaitForText(run_, "still here")) << ScreenText(run_);
    Escape(run_);
    // Back at the prompt the limit counts again.
    EXPECT_TRUE(WaitForText(run_, "User KeyBoard Input Time Exceeded", 8000)) << ScreenText(run_);
    EXPECT_EQ(WaitForExit(run_), 0);
}

}  // namespace
