// Cursor, clear and colour commands for the caller's terminal, by graphics mode.
#pragma once

void CursorTo(int column, int row);
void ClearScreen();
// Clears the screen and homes the cursor on every terminal: a VT terminal
// leaves the cursor where it was on ESC[2J alone.
void ClearHome();
void ClearToEol();
void SetForeground(int color);
void SetBackground(int color);
void SetColors(int foreground, int background);
