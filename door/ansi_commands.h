// Cursor, clear and colour commands for the caller's terminal, by graphics mode.
#pragma once

void CursorTo(int column, int row);
void ClearScreen();
void ClearToEol();
void SetForeground(int color);
void SetBackground(int color);
void SetColors(int foreground, int background);
