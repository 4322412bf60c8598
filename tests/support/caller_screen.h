// The caller's terminal for tests: an independent emulator (libvterm) that
// renders the bytes the door sent to the caller, as UTF-8.
#pragma once

#include <cstdint>
#include <string>

struct CallerScreen;

// An 80x25 screen, blank, cursor top-left.
CallerScreen* CallerScreenNew(int columns = 80, int rows = 25);
void CallerScreenFree(CallerScreen* screen);
void CallerScreenFeed(CallerScreen* screen, const std::string& bytes);
// Row 1 to 25 as UTF-8, every cell, blanks at the end kept.
std::string CallerScreenRow(const CallerScreen* screen, int row);
// The PC colour number (0-15) of a cell's foreground, bold as bright.
int CallerScreenFore(const CallerScreen* screen, int column, int row);
