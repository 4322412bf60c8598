/*
 * Checks the local logon, which clears the screen, draws a box and a prompt, reads a name and
 * fills in the caller's details in DoorState. LogOn queues the whole answer and its Enter before
 * it calls LocalLogon, which takes them from the keyboard. The sysop's name from SetUp is shown in
 * the prompt and also stands in for an empty answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/command_line.h"
#include "config/config_fixture.h"
#include "config/local_logon.h"
#include "door/door_state.h"
#include "platform/host/console_host.h"

namespace {

using namespace config_test;

class LocalLogonTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        TextAssign(DoorState.SysopFirst, "Orlo");
        TextAssign(DoorState.SysopLast, "Sysop");
    }
    // Types the answer on the local keyboard, Enter included, and logs on.
    void LogOn(const std::string& answer) {
        for (char c : answer) ConsoleKeyPush(static_cast<std::uint8_t>(c));
        ConsoleKeyPush(13);
        LocalLogon();
    }
};

TEST_F(LocalLogonTest, DrawsTheBoxAndThePrompt) {
    // Something on the screen before: the logon clears it.
    ConsoleWriteLine("left over");
    LogOn("");
    std::string edge(31, '\xC4');
    EXPECT_EQ(TrimRight(ScreenRow(1)), "");
    EXPECT_EQ(TrimRight(ScreenRow(2)), "\xDA" + edge + "\xBF");
    EXPECT_EQ(TrimRight(ScreenRow(3)), "\xB3          Local Logon          \xB3");
    EXPECT_EQ(TrimRight(ScreenRow(4)), "\xC0" + edge + "\xD9");
    EXPECT_EQ(TrimRight(ScreenRow(5)), "");
    EXPECT_EQ(TrimRight(ScreenRow(6)), "Please enter your name below (or leave blank for Orlo Sysop):");
    EXPECT_EQ(TrimRight(ScreenRow(7)), ">");
}

struct AnswerCase {
    const char* answer;
    const char* first;
    const char* last;
};

// A single blank is not an empty answer: it splits into two empty names. The split comes before
// the cut here, so 35 characters are cut to 30 and the "X" after them still becomes the last name.
const AnswerCase kAnswerCases[] = {
    {"", "Orlo", "Sysop"},
    {"John Smith", "John", "Smith"},
    {"John Q Public", "John", "Q Public"},
    {"John", "", "John"},
    {" John", "", "John"},
    {"John  Smith", "John", " Smith"},
    {" ", "", ""},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 X", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "X"},
};

TEST_F(LocalLogonTest, AnswerIsSplitAtItsFirstBlank) {
    for (const auto& c : kAnswerCases) {
        ConsoleModelReset();
        // These three start with other values than the logon must leave, so the checks below
        // cannot pass by chance.
        DoorState.GraphicsMode = 1;
        DoorState.MinutesLeft = 5;
        DoorState.AccessLevel = 10;
        LogOn(c.answer);
        EXPECT_EQ(Str(DoorState.UserFirstName), c.first) << '"' << c.answer << '"';
        EXPECT_EQ(Str(DoorState.UserLastName), c.last) << '"' << c.answer << '"';
        EXPECT_EQ(DoorState.GraphicsMode, kAnsiGraphics);
        EXPECT_EQ(DoorState.MinutesLeft, 120);
        EXPECT_EQ(DoorState.AccessLevel, 255);
    }
}

// With no blank among the 126 characters the whole answer is a last name, cut to 30.
TEST_F(LocalLogonTest, OnlyTheFirst126CharactersAreRead) {
    // The blank typed after the 126th character never reaches the answer.
    LogOn(std::string(126, 'A') + " John");
    EXPECT_EQ(Str(DoorState.UserFirstName), "");
    EXPECT_EQ(Str(DoorState.UserLastName), std::string(30, 'A'));
}

TEST_F(LocalLogonTest, ForcedModeOutlastsTheLogon) {
    CommandLine.ForcedGraphics = kMaxGraphics;
    LogOn("John Smith");
    EXPECT_EQ(DoorState.GraphicsMode, kMaxGraphics);
}

}  // namespace
