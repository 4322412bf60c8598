// The 80x25 console model: window, cursor, colours, writing, scrolling,
// read straight from the cells.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/host/console_host.h"
#include "support/screen_cells.h"
#include "support/world_reset.h"

namespace {

// Drives the console model through its Console calls and checks the result in the stored cells,
// their attributes and gConsole. Two coordinate systems meet here: ConsoleGoto, ConsoleColumn and
// ConsoleRow count from the window's corner, while gConsole, Cells and Attr count from the
// screen's, both starting at 1. The world is reset around each test, so the cases start from a
// full 80x25 window with attribute 0x07.
class ConsoleModelTest : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }

};

TEST_F(ConsoleModelTest, WindowIsSetOrTheRectangleIgnored) {
    struct Case {
        int left, top, right, bottom;
        bool taken;
    };
    // Edges must lie within 1..80 and 1..25 and must not cross; a single cell, 5,5 to 5,5, still
    // counts as a window.
    for (Case c : {Case{10, 5, 20, 8, true}, Case{1, 1, 80, 25, true}, Case{5, 5, 5, 5, true},
                   Case{21, 5, 20, 8, false}, Case{10, 9, 20, 8, false}, Case{0, 5, 20, 8, false},
                   Case{10, 0, 20, 8, false}, Case{10, 5, 81, 8, false}, Case{10, 5, 20, 26, false}}) {
        ConsoleModelReset();
        // A known window and an off-corner cursor let a refused rectangle be told from one that
        // was taken or that reset the cursor.
        ConsoleSetWindow(3, 2, 70, 20);
        ConsoleGoto(4, 4);
        ConsoleSetWindow(c.left, c.top, c.right, c.bottom);
        if (c.taken) {
            EXPECT_EQ(gConsole.left, c.left);
            EXPECT_EQ(gConsole.bottom, c.bottom);
            EXPECT_EQ(gConsole.column, c.left);  // the cursor at the window's 1,1
            EXPECT_EQ(gConsole.row, c.top);
        } else {
            EXPECT_EQ(gConsole.left, 3) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
            EXPECT_EQ(gConsole.right, 70);
            EXPECT_EQ(ConsoleColumn(), 4);  // nor does the cursor move
            EXPECT_EQ(ConsoleRow(), 4);
        }
    }
}

TEST_F(ConsoleModelTest, GotoIsWindowRelativeAndIgnoredOutsideIt) {
    ConsoleSetWindow(11, 6, 20, 10);
    ConsoleGoto(3, 2);
    // Window column 3 is screen column 11 + 3 - 1 = 13, and row 2 is 6 + 2 - 1 = 7.
    EXPECT_EQ(gConsole.column, 13);
    EXPECT_EQ(gConsole.row, 7);
    // The window is 10 by 5, so column 11 and row 6 are the first positions past it.
    for (auto [column, row] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-5, 3}}) {
        ConsoleGoto(column, row);
        EXPECT_EQ(ConsoleColumn(), 3) << column << "," << row;
        EXPECT_EQ(ConsoleRow(), 2) << column << "," << row;
    }
    ConsoleGoto(10, 5);  // the window's last cell
    EXPECT_EQ(ConsoleColumn(), 10);
    EXPECT_EQ(ConsoleRow(), 5);
}

TEST_F(ConsoleModelTest, LineFeedAtTheWindowBottomScrollsOnlyTheWindow) {
    ConsoleWrite("outside above");
    ConsoleGoto(1, 25);
    ConsoleWrite("outside below");
    ConsoleSetWindow(1, 2, 80, 4);
    ConsoleWrite("one\r\ntwo\r\nthree");
    // Set only after three lines fill the window, so just the row opened by the next line feed
    // gets background 1; rows that move up keep their 0x07.
    ConsoleSetBack(1);
    ConsoleWrite("\r\nfour");
    EXPECT_EQ(Cells(1, 1, 13), "outside above");
    EXPECT_EQ(Cells(1, 2, 5), "two  ");
    EXPECT_EQ(Cells(1, 3, 5), "three");
    EXPECT_EQ(Cells(1, 4, 5), "four ");
    EXPECT_EQ(Cells(1, 25, 13), "outside below");
    // The new row is blank in the colours of the moment.
    EXPECT_EQ(Attr(80, 4), 0x17);
    EXPECT_EQ(Attr(80, 3), 0x07);
    EXPECT_EQ(ConsoleRow(), 3);
}

TEST_F(ConsoleModelTest, WritingPastTheRightEdgeWrapsAndScrolls) {
    ConsoleSetWindow(5, 1, 8, 2);
    // Four columns by two rows hold eight characters, so the ten written push the first four out
    // and leave "ij" on the bottom row.
    ConsoleWrite("abcdefghij");
    EXPECT_EQ(Cells(5, 1, 4), "efgh");  // "abcd" scrolled away
    EXPECT_EQ(Cells(5, 2, 4), "ij  ");
    EXPECT_EQ(Cells(9, 1, 1), " ");     // nothing outside the window
    EXPECT_EQ(ConsoleColumn(), 3);
    EXPECT_EQ(ConsoleRow(), 2);
}

TEST_F(ConsoleModelTest, ControlCharacters) {
    ConsoleSetWindow(11, 1, 80, 25);
    // Two backspaces return to column 1, X replaces a, and the last three have only one column
    // left to go back.
    ConsoleWrite("ab\b\bX\b\b\b");
    EXPECT_EQ(Cells(11, 1, 2), "Xb");  // BS moves, erases nothing, stops at the left edge
    EXPECT_EQ(ConsoleColumn(), 1);
    ConsoleWrite("xyz\rQ");
    EXPECT_EQ(Cells(11, 1, 3), "Qyz");
    long bells = gConsole.bells;
    ConsoleWrite("\a");
    EXPECT_EQ(gConsole.bells, bells + 1);
    EXPECT_EQ(ConsoleColumn(), 2);
    // ESC and the box characters are glyphs like any other.
    ConsoleWrite("\x1b\xb3\xda");
    EXPECT_EQ(Cells(12, 1, 3), "\x1b\xb3\xda");
    EXPECT_EQ(ConsoleColumn(), 5);
    // LF goes down a row and keeps the column, at the window's bottom too.
    ConsoleWrite("\n");
    EXPECT_EQ(ConsoleColumn(), 5);
    EXPECT_EQ(ConsoleRow(), 2);
    ConsoleGoto(5, 25);
    ConsoleWrite("\n");
    EXPECT_EQ(ConsoleColumn(), 5);
    EXPECT_EQ(ConsoleRow(), 25);
    EXPECT_EQ(Cells(11, 1, 4), "    ");  // the first row scrolled away
}

TEST_F(ConsoleModelTest, ClearAndClearToEndOfLineUseTheCurrentColours) {
    ConsoleWrite("keep");
    ConsoleSetWindow(3, 3, 10, 5);
    // 24 characters fill the 8 by 3 window.
    ConsoleWrite("xxxxxxxxxxxxxxxxxxxxxxxx");
    ConsoleSetFore(14);
    ConsoleSetBack(4);
    ConsoleGoto(4, 2);
    ConsoleClearEol();
    // Window column 4, row 2 is screen column 6, row 4, so three x remain before the cleared part.
    EXPECT_EQ(Cells(3, 4, 9), "xxx      ");
    EXPECT_EQ(Attr(6, 4), 0x4E);
    EXPECT_EQ(Attr(5, 4), 0x07);
    EXPECT_EQ(Attr(11, 4), 0x07);  // the window's right edge was column 10
    EXPECT_EQ(ConsoleColumn(), 4);
    EXPECT_EQ(ConsoleRow(), 2);
    ConsoleSetFore(17);
    ConsoleClear();
    EXPECT_EQ(Cells(3, 3, 8), "        ");
    // 17 is colour 1 plus blink: 0x80 + 0x40 for background 4 + 0x01 = 0xC1.
    EXPECT_EQ(Attr(3, 3), 0xC1);
    EXPECT_EQ(Attr(10, 5), 0xC1);
    EXPECT_EQ(Attr(11, 5), 0x07);
    EXPECT_EQ(Cells(1, 1, 4), "keep");
    EXPECT_EQ(gConsole.column, 3);
    EXPECT_EQ(gConsole.row, 3);
}

TEST_F(ConsoleModelTest, ForegroundBlinkAndBackgroundBits) {
    struct Case {
        int fore, back, attr;
    };
    // The foreground keeps its low four bits and any value above 15 sets blink, so 0x47 gives
    // 0x87; the background keeps three bits, so 9 becomes 1 and 8 becomes 0.
    for (Case c : {Case{7, 0, 0x07}, Case{15, 7, 0x7F}, Case{16, 0, 0x80}, Case{31, 1, 0x9F}, Case{0x47, 0, 0x87},
                   Case{0x80, 0, 0x80}, Case{12, 9, 0x1C}, Case{12, 0xFF, 0x7C}, Case{3, 8, 0x03}}) {
        ConsoleModelReset();
        ConsoleSetBack(c.back);
        ConsoleSetFore(c.fore);
        ConsoleWrite("A");
        EXPECT_EQ(Attr(1, 1), c.attr) << c.fore << "/" << c.back;
    }
    // Each setter leaves the other half alone.
    ConsoleModelReset();
    ConsoleSetFore(20);
    ConsoleSetBack(2);
    ConsoleSetBack(3);
    ConsoleWrite("B");
    // 20 is colour 4 with blink, 0x84, and background 3 adds 0x30; the blink bit shares the upper
    // half with the background yet survives both background calls.
    EXPECT_EQ(Attr(1, 1), 0xB4);
}

}  // namespace
