#include <gtest/gtest.h>

#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/output.h"
#include "platform/host/console_host.h"
#include "platform/pc/dos_services.h"
#include "support/door_world.h"
#include "support/stepped_caller.h"

namespace {

// Every command is one write through the output path, one time-slice release
// each, so the releases count the commands sent.
long Writes() { return DosReleases().dosIdle; }

class AnsiCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld();
        DoorState.GraphicsMode = kAnsiGraphics;
    }
};

TEST_F(AnsiCommands, CursorToIsRowThenColumn) {
    CursorTo(36, 12);
    EXPECT_EQ(gConsole.column, 36);
    EXPECT_EQ(gConsole.row, 12);
    CursorTo(0, 0);
    EXPECT_EQ(gConsole.column, 1);
    EXPECT_EQ(gConsole.row, 1);
    EXPECT_EQ(Writes(), 2);
}

TEST_F(AnsiCommands, ClearScreenAndClearToEol) {
    Print("abcdef");
    CursorTo(3, 1);
    ClearToEol();
    EXPECT_EQ(ScreenRow(1).substr(0, 6), "ab    ");
    EXPECT_EQ(gConsole.column, 3);
    Print("x");
    ClearScreen();
    EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
    EXPECT_EQ(gConsole.column, 1);
    EXPECT_EQ(gConsole.row, 1);
}

struct ColorCase {
    int fore, back;
    int attr;  // of a character printed afterwards
    long writes;
};

constexpr ColorCase kColorCases[] = {
    {7, 0, 0x07, 2},    // ESC [;37m then ESC [0m
    {15, 0, 0x0F, 2},   // ESC [;1;37m then ESC [40m
    {14, 1, 0x1E, 2},   // ESC [;1;33m then ESC [44m
    {12, 4, 0x4C, 2},
    {4, 7, 0x74, 2},
    {20, 0, 0x84, 2},   // ESC [;5;31m: red, blinking
    {28, 0, 0x84, 2},   // blinking bright colours go out without bold
    {31, 2, 0xA7, 2},
    {9, 9, 0x09, 1},    // a background above 7 sends nothing
};

TEST_F(AnsiCommands, SetColorsReachTheLocalScreen) {
    for (const ColorCase& c : kColorCases) {
        ResetDoorWorld();
        DoorState.GraphicsMode = kAnsiGraphics;
        SetColors(c.fore, c.back);
        EXPECT_EQ(Writes(), c.writes) << c.fore << "," << c.back;
        Print("x");
        EXPECT_EQ(Attr(1, 1), c.attr) << c.fore << "," << c.back;
        EXPECT_EQ(DoorState.CurrentFore, c.fore);
        EXPECT_EQ(DoorState.CurrentBack, c.back);
    }
}

// The caller's bytes of every colour command, from the colour code tables:
// foreground codes 30 34 32 36 31 35 33 37 and background codes 40 44 42 46
// 41 45 43 47 for colours 0 to 7.
TEST_F(AnsiCommands, EveryColourCommandSendsItsCodeToTheCaller) {
    const char* const fore[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
    const char* const back[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
    SteppedCallerOn();
    for (int color = 0; color < 32; ++color) {
        const char* attribute = color >= 16 ? ";5" : color >= 8 ? ";1" : "";
        SetForeground(color);
        EXPECT_EQ(SteppedCallerTake(), std::string("\x1B[") + attribute + ";" + fore[color % 8] + "m") << color;
    }
    SetForeground(12);
    SteppedCallerTake();
    for (int color = 0; color < 8; ++color) {
        DoorState.CurrentBack = 9;
        SetBackground(color);
        EXPECT_EQ(SteppedCallerTake(), std::string("\x1B[") + back[color] + "m") << color;
        EXPECT_EQ(DoorState.CurrentBack, color);
    }
    // Black behind light grey goes out as the full reset.
    SetForeground(7);
    SetBackground(0);
    EXPECT_EQ(SteppedCallerTake(), "\x1B[;37m\x1B[0m");
    SetColors(14, 1);
    EXPECT_EQ(SteppedCallerTake(), "\x1B[;1;33m\x1B[44m");
    SteppedCallerOff();
}

TEST_F(AnsiCommands, BlackBehindLightGreyIsAFullReset) {
    // Bold is still on in the emulator; ESC [0m ends it, ESC [40m would not.
    SetForeground(15);
    DoorState.CurrentFore = 7;
    SetBackground(0);
    Print("x");
    EXPECT_EQ(Attr(1, 1), 0x07);
    SetForeground(14);
    SetBackground(0);
    Print("y");
    EXPECT_EQ(Attr(2, 1), 0x0E);
}

TEST_F(AnsiCommands, ForegroundCommandResetsTheBackgroundFirst) {
    // The empty first parameter of the foreground command resets all attributes.
    SetBackground(4);
    SetForeground(12);
    Print("x");
    EXPECT_EQ(Attr(1, 1), 0x0C);
}

TEST_F(AnsiCommands, BackgroundAboveSevenSendsNothing) {
    SetColors(7, 3);
    long before = Writes();
    SetBackground(9);
    EXPECT_EQ(Writes(), before);
    EXPECT_EQ(DoorState.CurrentBack, 3);
}

TEST_F(AnsiCommands, AsciiModeClearsWithAFormFeedGlyph) {
    DoorState.GraphicsMode = kAsciiGraphics;
    Print("ab");
    ClearScreen();
    EXPECT_EQ(ScreenRow(1).substr(0, 3), "ab\f");
    EXPECT_EQ(gConsole.column, 4);
    CursorTo(10, 10);
    ClearToEol();
    EXPECT_EQ(gConsole.row, 1);
    EXPECT_EQ(Writes(), 2);
}

TEST_F(AnsiCommands, AsciiModeColoursArePlainLocallyAndSendNothing) {
    DoorState.GraphicsMode = kAsciiGraphics;
    ConsoleSetFore(14);
    SetForeground(12);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(DoorState.CurrentFore, 12);
    EXPECT_EQ(gConsole.fore, 7);
    SetColors(12, 3);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(DoorState.CurrentFore, 12);
    EXPECT_EQ(DoorState.CurrentBack, 3);
    EXPECT_EQ(gConsole.fore, 7);
    EXPECT_EQ(gConsole.back, 0);
    SetBackground(5);
    EXPECT_EQ(DoorState.CurrentBack, 3);
    Print("x");
    EXPECT_EQ(Attr(1, 1), 0x07);
}

TEST_F(AnsiCommands, OtherModesSendNothingButRecordColours) {
    for (std::uint8_t mode : {kRipGraphics, kMaxGraphics}) {
        ResetDoorWorld();
        DoorState.GraphicsMode = mode;
        CursorTo(10, 10);
        ClearScreen();
        ClearToEol();
        SetForeground(14);
        EXPECT_EQ(DoorState.CurrentFore, 14);
        SetColors(12, 4);
        SetBackground(2);
        EXPECT_EQ(Writes(), 0) << int(mode);
        EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
        EXPECT_EQ(gConsole.column, 1);
        EXPECT_EQ(DoorState.CurrentFore, 12);
        EXPECT_EQ(DoorState.CurrentBack, 4);
    }
}

}  // namespace
