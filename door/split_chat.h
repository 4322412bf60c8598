// The split-screen chat: the sysop's keys in the upper pane, the caller's in
// the lower one, drawn with the door's own output so both screens agree.
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr int kPaneWidth = 78;

// One pane's typing position; between keys PaneColumn is PaneText's length + 1.
struct ChatPane {
    std::uint8_t PaneRow;        // row of the next character, 1 to 25
    std::uint8_t PaneColumn;     // column of the next character, 1 to 79
    Text<kPaneWidth> PaneText;   // the pane's current row, for word wrap
};

// Runs until the sysop presses ESC; in ASCII mode the line chat runs instead.
void SplitChat();
// Clears rows 'first' to 'last' from 'column' to the row's end.
void ClearRows(int column, int first, int last);
