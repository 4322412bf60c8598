/*
 * Reads text and attributes straight from the global console. Callers count columns and rows from
 * 1, the arrays from 0, hence each "- 1"; nothing checks the range.
 */
#include "support/screen_cells.h"

#include "platform/host/console_host.h"

std::string ScreenRow(int row) { return Cells(1, row, kScreenColumns); }

std::string Cells(int column, int row, int count) {
    return std::string(reinterpret_cast<const char*>(&gConsole.chars[row - 1][column - 1]),
                       static_cast<std::size_t>(count));
}

int Attr(int column, int row) { return gConsole.attrs[row - 1][column - 1]; }

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
