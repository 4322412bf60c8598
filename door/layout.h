// Layout: centred text, runs of one character and boxes in the PC's line
// characters.
#pragma once

#include <cstdint>

#include "base/text.h"

enum BoxStyles : std::uint8_t {
    kBoxSingle,  // ┌─┐ │ └─┘
    kBoxDouble,  // ╔═╗ ║ ╚═╝
};

// 'count' times 'ch' (0 to 255 of them).
String RunOf(char ch, int count);
// The text in the middle of 'width' columns, blanks on both sides (one more
// on the right when the two cannot be equal); a text as wide or wider
// stays as it is.
String CenterText(const String& text, int width);
// The text centred on an 80-column row, then a line end.
void PrintCentered(const String& text);
// A box 'width' columns by 'height' rows (2 or more each) with its top left
// corner at 'column', 'row' (from 1), the title centred in its top edge
// (cut to fit); the inside is blank, and the cursor is left in its top left
// cell. A caller without ANSI gets it row under row, from the current line.
void DrawBox(int column, int row, int width, int height, std::uint8_t style, const String& title);
