// What a console for one target provides beneath the shared console rules
// (platform/console_rules.cpp): where the window and cursor are kept, and
// five cell verbs. Coordinates here are absolute and 1-based.
#pragma once

#include <cstdint>

#include "platform/console.h"

// The window, the cursor and the colours new cells get.
struct ConsoleFrame {
    int left, top, right, bottom;  // the window
    int column, row;               // the cursor
    std::uint8_t fore;             // 0-15
    std::uint8_t back;             // 0-7
    bool blink;
};

// Whole screen, cursor top-left, light grey on black.
constexpr ConsoleFrame kConsoleFrameStart = {1, 1, kScreenColumns, kScreenRows, 1, 1, 7, 0, false};

// Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
constexpr std::uint8_t ConsoleAttr(const ConsoleFrame& f) {
    return static_cast<std::uint8_t>((f.fore & 15) | ((f.back & 7) << 4) | (f.blink ? 0x80 : 0));
}

// The target's frame, which the rules keep.
extern ConsoleFrame& gConsoleFrame;

void ConsoleCellPut(int column, int row, std::uint8_t ch, std::uint8_t attr);
// Columns 'left' to 'right' of 'row' (none when right < left).
void ConsoleCellFill(int row, int left, int right, std::uint8_t ch, std::uint8_t attr);
// Columns 'left' to 'right' of row 'from' onto row 'to'.
void ConsoleCellCopyRow(int to, int from, int left, int right);
// The screen changed or the cursor moved: the cursor is shown where the frame has it.
void ConsoleCellCursor(int column, int row);
void ConsoleCellBell();
