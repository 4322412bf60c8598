// The console model's cells as tests read them (absolute columns and rows,
// 1-based).
#pragma once

#include <string>

// Row 1 to 25 of the screen model, as its 80 PC character bytes.
std::string ScreenRow(int row);
// 'count' characters of a row from 'column' on.
std::string Cells(int column, int row, int count);
// The colour attribute of a cell.
int Attr(int column, int row);
// The text without its trailing blanks, as a screen shows it.
std::string TrimRight(std::string text);
