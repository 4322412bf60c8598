/*
 * Sends cursor, clearing and colour sequences through OutputString, according to
 * DoorState.GraphicsMode. ANSI mode gets escape sequences, ASCII mode gets a form feed for
 * clearing and a fixed grey-on-black console, and other modes get no output. SetBackground reads
 * the CurrentFore that SetForeground stores, so the foreground has to be set first.
 */
#include "door/ansi_commands.h"

#include "base/colors.h"
#include "base/helpers.h"
#include "door/door_state.h"
#include "door/output_path.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

// ANSI colour codes indexed by PC colour number 0-7.
constexpr const char* kForegroundCodes[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
// PC colours count blue as 1 and red as 4, ANSI the other way round, so 1 maps to 44 and 4 to 41.
constexpr int kBackgroundCodes[8] = {40, 44, 42, 46, 41, 45, 43, 47};

bool AnsiMode() { return DoorState.GraphicsMode == kAnsiGraphics; }

String Command() {
    String s;
    TextAppendChar(s, kEsc);
    TextAppendChar(s, '[');
    return s;
}

}  // namespace

void CursorTo(int column, int row) {
    if (!AnsiMode()) return;
    // The row goes out before the column: column 10, row 5 becomes ESC[5;10f.
    String s = Command();
    TextAppend(s, IntToText(row));
    TextAppendChar(s, ';');
    TextAppend(s, IntToText(column));
    TextAppendChar(s, 'f');
    OutputString(s);
}

void ClearScreen() {
    if (DoorState.GraphicsMode == kAsciiGraphics) {
        OutputString(MakeText("\f"));
    } else if (AnsiMode()) {
        String s = Command();
        TextAppend(s, "2J");
        OutputString(s);
    }
}

void ClearHome() {
    ClearScreen();
    if (!AnsiMode()) return;
    // Not all terminals move the cursor on 2J, so it is sent home separately.
    String s = Command();
    TextAppendChar(s, 'H');
    OutputString(s);
}

void ClearToEol() {
    if (!AnsiMode()) return;
    String s = Command();
    TextAppendChar(s, 'K');
    OutputString(s);
}

void SetForeground(int color) {
    DoorState.CurrentFore = static_cast<std::uint8_t>(color);
    if (DoorState.GraphicsMode == kAsciiGraphics) {
        ConsoleSetFore(kLightGray);
        return;
    }
    if (!AnsiMode()) return;
    // The empty first parameter counts as 0 and resets old attributes: colour 12 sends ESC[;1;31m
    // and colour 20 sends ESC[;5;31m.
    String s = Command();
    // Values past 31 are taken by their low five bits, the colour model's width.
    int c = color & 31;
    if (c >= 8 && c <= 15) TextAppend(s, ";1");
    if (c >= 16) TextAppend(s, ";5");
    if (c >= kBlinkColor) c -= kBlinkColor;
    if (c >= kBrightColor) c -= kBrightColor;
    TextAppendChar(s, ';');
    TextAppend(s, kForegroundCodes[c]);
    TextAppendChar(s, 'm');
    OutputString(s);
}

void SetBackground(int color) {
    if (DoorState.GraphicsMode == kAsciiGraphics) {
        ConsoleSetBack(kBlack);
        return;
    }
    if (!AnsiMode() || color < 0 || color > 7) return;
    String s = Command();
    // Light grey on black is taken as the reset state, so 0m stands in for a background code.
    if (DoorState.CurrentFore == kLightGray && color == kBlack) {
        TextAppend(s, "0m");
    } else {
        TextAppend(s, IntToText(kBackgroundCodes[color]));
        TextAppendChar(s, 'm');
    }
    OutputString(s);
    DoorState.CurrentBack = static_cast<std::uint8_t>(color);
}

void SetColors(int foreground, int background) {
    DoorState.CurrentFore = static_cast<std::uint8_t>(foreground);
    DoorState.CurrentBack = static_cast<std::uint8_t>(background);
    // The foreground goes first because its leading reset would wipe a background sent before it.
    SetForeground(foreground);
    SetBackground(background);
}
