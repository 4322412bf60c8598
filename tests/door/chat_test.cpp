// Both sysop chats driven by local keys on the headless console.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/door_state.h"
#include "door/key_input.h"
#include "door/line_chat.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/split_chat.h"
#include "platform/host/console_host.h"
#include "platform/keys.h"
#include "support/door_world.h"
#include "support/screen_dump.h"
#include "support/stepped_caller.h"

namespace {

const std::string kRule(79, '\xCD');

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld();
        DoorState.MinutesLeft = 60;
        DoorState.GraphicsMode = kAnsiGraphics;
    }
};

std::string Row(int row) { return TrimRight(ScreenRow(row)); }

// A step of a scripted sysop: characters typed, or an extended key.
struct Step {
    std::string keys;
    int scan = 0;
};

void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.scan != 0) PressExtended(s.scan);
        else TypeKeys(s.keys);
    }
}

// Runs the steps in a door that the sysop then ejects, from inside the chat
// the steps opened, and answers what the screen showed at the end.
ScreenDump EjectedAfter(const std::vector<Step>& steps) {
    std::string report;
    EXPECT_EXIT(
        {
            DumpScreenAtExit();
            Play(steps);
            PressExtended(kF10);
            GetKey();
        },
        ::testing::ExitedWithCode(0), ::testing::Truly([&](const std::string& s) {
            report = s;
            return true;
        }));
    ScreenDump screen = ParseScreenDump(report);
    if (!screen.complete()) ADD_FAILURE() << "no screen in: " << report;
    return screen;
}

// ---- line chat

TEST_F(Chat, LineChatOpensInItsColoursAndEndsInTheLastOne) {
    DoorState.CurrentBack = 0;
    PressExtended(kF2);
    TypeKeys("hi\ryo\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "Chat mode enabled. ESC exits.");
    EXPECT_EQ(Attr(1, 2), 0x0C);
    EXPECT_EQ(Row(3), "hi");  // CR shown as CR LF
    EXPECT_EQ(Attr(1, 3), 0x09);
    // The closing ESC is not echoed; the end follows on the same row.
    EXPECT_EQ(Row(4), "yoChat has been Ended.");
    EXPECT_EQ(Attr(3, 4), 0x09);
    EXPECT_EQ(gConsole.row, 5);
    EXPECT_EQ(DoorState.CurrentFore, 9);
    EXPECT_FALSE(DoorState.ChatActive);
}

TEST_F(Chat, LineChatWrapsAtColumn76) {
    struct Case {
        const char* name;
        std::string keys;
        std::string row3, row4;
    };
    const std::string b70(70, 'b');
    const std::vector<Case> cases = {
        // "aaaa " leaves the cursor in column 6; the 70th b reaches column 76.
        {"word carried", "aaaa " + b70 + "c", "aaaa", b70 + "c"},
        {"row without spaces", std::string(75, 'x') + "y", std::string(75, 'x'), "y"},
        {"backspace before the wrap", "aaaa bq\b" + std::string(69, 'b') + "c", "aaaa", b70 + "c"},
        {"space in column 75", std::string(74, 'x') + " y", std::string(74, 'x'), "y"},
    };
    for (const Case& c : cases) {
        ResetDoorWorld();
        DoorState.GraphicsMode = kAnsiGraphics;
        PressExtended(kF2);
        TypeKeys(c.keys + "\x1bk");
        EXPECT_EQ(GetKey(), 'k') << c.name;
        EXPECT_EQ(Row(3), c.row3) << c.name;
        EXPECT_EQ(Row(4).substr(0, c.row4.size() + 4), c.row4 + "Chat") << c.name;
    }
}

TEST_F(Chat, LineChatWrapErasesTheCarriedWordOnTheCallersScreenToo) {
    // "ab " leaves the cursor in column 4; the 72nd e reaches column 76 and
    // goes back to column 4, one BS, space, BS for each character.
    const std::string e72(72, 'e');
    std::string erased;
    for (int i = 0; i < 72; ++i) erased += "\b \b";
    SteppedCallerOn();
    PressExtended(kF2);
    TypeKeys("ab " + e72 + "\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_THAT(SteppedCallerTake(), ::testing::HasSubstr("ab " + e72 + erased + "\n\r" + e72 + "\x1B[;1;34m"));
    SteppedCallerOff();
}

TEST_F(Chat, LineChatBackspaceBlanksTheCellOnBothScreens) {
    SteppedCallerOn();
    PressExtended(kF2);
    TypeKeys("ab\b\r\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(ScreenRow(3).substr(0, 3), "a  ");
    std::string sent = SteppedCallerTake();
    std::size_t typed = sent.find("ab", sent.find("ESC exits."));
    ASSERT_NE(typed, std::string::npos) << sent;
    EXPECT_EQ(sent.substr(typed, 6), "ab\b \b\r") << sent;
    SteppedCallerOff();
}

TEST_F(Chat, LineChatInAsciiModeShowsEveryKey) {
    DoorState.GraphicsMode = kAsciiGraphics;
    PressExtended(kF2);
    TypeKeys("a\tb\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    // Straight to the console: the tab is a glyph.
    EXPECT_EQ(Row(3), "a\tbChat has been Ended.");
}

// ---- split chat

TEST_F(Chat, SplitChatDrawsTheRuleAndTheSysopPane) {
    ScreenDump s = EjectedAfter({{"", kF3}, {"hi"}});
    EXPECT_EQ(s.Row(1), "hi");
    EXPECT_EQ(s.Attr(1, 1), 0x0B);
    EXPECT_EQ(s.Row(12), kRule.substr(0, 35) + "[ Chat Mode ]" + kRule.substr(48));
    EXPECT_EQ(s.Attr(1, 12), 0x01);
    EXPECT_EQ(s.Attr(79, 12), 0x01);
    EXPECT_EQ(s.Attr(36, 12), 0x0F);
    EXPECT_EQ(s.Attr(48, 12), 0x0F);
    EXPECT_EQ(s.Row(13), "");
    // The eject shows its message below the chat's last row.
    EXPECT_EQ(s.Row(3), "The SYSOP has terminated this Door!");
}

TEST_F(Chat, SplitChatWrapsAtColumn78AndRestartsThePane) {
    struct Case {
        const char* name;
        std::string keys;
        std::string row1, row2;
    };
    const std::string w72(72, 'w');
    std::string tenRows;
    for (int i = 1; i <= 10; ++i) tenRows += "r\r";
    const std::vector<Case> cases = {
        {"row without spaces", std::string(78, 'x') + "y", std::string(78, 'x'), "y"},
        {"word carried", "hello " + w72 + "z", "hello", w72 + "z"},
        {"backspace before the wrap", "hello wq\b" + std::string(71, 'w') + "z", "hello", w72 + "z"},
        {"space in column 78", std::string(77, 'x') + " y", std::string(77, 'x'), "y"},
        // A space in column 1 is no word boundary: nothing is erased.
        {"one space then letters to the edge", " " + std::string(77, 'x') + "y", " " + std::string(77, 'x'), "y"},
        {"CR", "ab\rcd", "ab", "cd"},
        {"backspace on an empty row", "\ba\r\bb\b\bc", "a", "c"},
        {"keys 128 to 255 and controls ignored, DEL shown", "a\x80\xff\x01\t\nb\x7f", "ab\x7f", ""},
        {"restart after CR on row 11", tenRows + "r\rx", "x", ""},
        // The word a wrap on row 11 carries opens row 1 when the pane restarts.
        {"carried word on the last row", tenRows + "aaa " + std::string(74, 'b') + "c", std::string(74, 'b') + "c",
         ""},
    };
    for (const Case& c : cases) {
        ScreenDump s = EjectedAfter({{"", kF3}, {c.keys}});
        if (!s.complete()) continue;
        EXPECT_EQ(s.Row(1), c.row1) << c.name;
        EXPECT_EQ(s.Row(2), c.row2) << c.name;
        EXPECT_EQ(s.Row(11), "") << c.name;
        EXPECT_EQ(s.Row(12).substr(0, 5), kRule.substr(0, 5)) << c.name;
    }
}

TEST_F(Chat, SplitChatEndsOnLocalEscapeWithAClearScreen) {
    PressExtended(kF3);
    TypeKeys("hi\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
    EXPECT_FALSE(DoorState.ChatActive);
    EXPECT_EQ(DoorState.CurrentFore, 11);  // the last pane colour stays
    EXPECT_EQ(DoorState.CurrentBack, 0);
}

TEST_F(Chat, SplitChatInAsciiModeIsTheLineChatThenAClearScreen) {
    DoorState.GraphicsMode = kAsciiGraphics;
    PressExtended(kF3);
    TypeKeys("hi\x1bk");
    EXPECT_EQ(GetKey(), 'k');
    // ASCII clears with a form feed, shown as its glyph after the chat's end.
    EXPECT_EQ(Row(2), "Chat mode enabled. ESC exits.");
    EXPECT_EQ(Row(3), "hiChat has been Ended.");
    EXPECT_EQ(Row(4), "\f");
    EXPECT_FALSE(DoorState.ChatActive);
}

// ---- both chats inside key input

TEST_F(Chat, F2AndF3InsideAChatStartNothing) {
    struct Case {
        int open;
        int typedRow;
    };
    for (Case c : {Case{kF2, 3}, Case{kF3, 1}}) {
        ScreenDump s = EjectedAfter({{"", c.open}, {"", kF2}, {"", kF3}, {"z"}});
        if (!s.complete()) continue;
        EXPECT_EQ(s.Row(c.typedRow), "z") << c.open;
        EXPECT_EQ(s.Row(2), c.open == kF2 ? "Chat mode enabled. ESC exits." : "") << c.open;
        // The eject's message comes two rows under the typed key, the chat
        // still on the screen.
        EXPECT_EQ(s.Row(c.typedRow + 2), "The SYSOP has terminated this Door!") << c.open;
        EXPECT_EQ(s.Row(12).substr(0, 5), c.open == kF3 ? kRule.substr(0, 5) : "") << c.open;
    }
}

TEST_F(Chat, SysopKeysInsideAChatReachTheStatusLine) {
    for (int open : {kF2, kF3}) {
        ResetDoorWorld();
        DoorState.MinutesLeft = 60;
        DoorState.GraphicsMode = kAnsiGraphics;
        PressExtended(open);
        PressExtended(kF1);
        PressExtended(kF7);
        TypeKeys("z\x1bk");
        EXPECT_EQ(GetKey(), 'k') << open;
        EXPECT_EQ(DoorState.StatusMode, 1) << open;
        EXPECT_EQ(DoorState.TimeAdjust, 5) << open;
        EXPECT_EQ(ScreenRow(25).substr(0, 9), " F2=Chat ") << open;
        EXPECT_EQ(ScreenRow(25).substr(73, 5), "64:60") << open;
    }
}

TEST_F(Chat, ChatReturnsToTheInterruptedLineWithTheTypedTextKept) {
    for (int open : {kF2, kF3}) {
        ResetDoorWorld();
        DoorState.MinutesLeft = 60;
        DoorState.GraphicsMode = kAnsiGraphics;
        Print("Type a String!: ");
        TypeKeys("hel");
        PressExtended(open);
        TypeKeys("chat\x1blo\r");
        String line = GetLine();
        EXPECT_EQ(std::string(line.chars, line.length), "hello") << open;
        EXPECT_FALSE(DoorState.ChatActive) << open;
    }
}

TEST_F(Chat, AChatAlreadyRunningKeepsBothChatsFromStarting) {
    DoorState.ChatActive = true;
    Print("x");
    LineChat();
    SplitChat();
    EXPECT_EQ(Row(1), "x");
    EXPECT_EQ(gConsole.column, 2);
    EXPECT_TRUE(DoorState.ChatActive);
}

TEST(ChatRows, ClearRowsClearsFromTheColumnToTheRowEnd) {
    ResetDoorWorld();
    DoorState.GraphicsMode = kAnsiGraphics;
    for (int row = 1; row <= 4; ++row) Print(MakeText("abcdef\r\n"));
    ClearRows(3, 2, 3);
    ClearRows(1, 4, 3);  // first after last: nothing
    EXPECT_EQ(Row(1), "abcdef");
    EXPECT_EQ(Row(2), "ab");
    EXPECT_EQ(Row(3), "ab");
    EXPECT_EQ(Row(4), "abcdef");
}

}  // namespace
