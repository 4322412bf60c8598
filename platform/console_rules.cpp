// The console's rules, one for every target: the window, the cursor moves,
// clearing, writing with line feed and scrolling, and the line read, on the
// cell verbs of platform/console_cells.h.
#include "platform/console.h"
#include "platform/console_cells.h"

namespace {

// Turns window-relative calls and raw characters into absolute cell operations, with gConsoleFrame
// holding the window, cursor and colours they share. Written characters either move the cursor or
// become glyphs, which wrap at the right edge and may scroll the window. The frame is updated
// first and ShowCursor then passes its position to the target. The line reader sits on top,
// echoing keys through the same writing path.
constexpr std::uint8_t kBell = 7;

void BlankRow(int row, int left, int right) {
    ConsoleCellFill(row, left, right, ' ', ConsoleAttr(gConsoleFrame));
}

// One row down; at the window's bottom row the window scrolls up instead.
void LineFeed() {
    ConsoleFrame& f = gConsoleFrame;
    if (f.row < f.bottom) {
        ++f.row;
        return;
    }
    // Copies run from the top down, so each row is read before it is overwritten. A one-row window
    // copies nothing and is just blanked.
    for (int r = f.top; r < f.bottom; ++r) ConsoleCellCopyRow(r, r + 1, f.left, f.right);
    BlankRow(f.bottom, f.left, f.right);
}

void PutGlyph(std::uint8_t ch) {
    ConsoleFrame& f = gConsoleFrame;
    ConsoleCellPut(f.column, f.row, ch, ConsoleAttr(f));
    // Wrapping happens at once, so the column never rests past the edge: a glyph in the bottom
    // right corner scrolls the window immediately.
    if (++f.column > f.right) {
        f.column = f.left;
        LineFeed();
    }
}

void ShowCursor() { ConsoleCellCursor(gConsoleFrame.column, gConsoleFrame.row); }

}  // namespace

void ConsoleSetWindow(int left, int top, int right, int bottom) {
    // A bad window is refused whole, leaving the old window and cursor in force.
    if (left > right || top > bottom || left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
    ConsoleFrame& f = gConsoleFrame;
    f.left = left;
    f.top = top;
    f.right = right;
    f.bottom = bottom;
    f.column = left;
    f.row = top;
    ShowCursor();
}

void ConsoleGoto(int column, int row) {
    if (column < 1 || row < 1) return;
    ConsoleFrame& f = gConsoleFrame;
    // With the window's left at 11, column 5 becomes absolute column 15.
    int c = f.left + column - 1;
    int r = f.top + row - 1;
    if (c > f.right || r > f.bottom) return;
    f.column = c;
    f.row = r;
    ShowCursor();
}

int ConsoleColumn() { return gConsoleFrame.column - gConsoleFrame.left + 1; }

int ConsoleRow() { return gConsoleFrame.row - gConsoleFrame.top + 1; }

void ConsoleClear() {
    ConsoleFrame& f = gConsoleFrame;
    for (int r = f.top; r <= f.bottom; ++r) BlankRow(r, f.left, f.right);
    f.column = f.left;
    f.row = f.top;
    ShowCursor();
}

void ConsoleClearEol() {
    BlankRow(gConsoleFrame.row, gConsoleFrame.column, gConsoleFrame.right);
    ShowCursor();
}

void ConsoleSetFore(int color) {
    gConsoleFrame.fore = static_cast<std::uint8_t>(color & 15);
    // Any bit of the high nibble means blink: 0x8C gives colour 12 blinking, and a plain 12 turns
    // blinking off again.
    gConsoleFrame.blink = (color & 0xF0) != 0;
}

void ConsoleSetBack(int color) { gConsoleFrame.back = static_cast<std::uint8_t>(color & 7); }

void ConsoleWriteChars(const char* chars, int count) {
    ConsoleFrame& f = gConsoleFrame;
    for (int i = 0; i < count; ++i) {
        auto ch = static_cast<std::uint8_t>(chars[i]);
        switch (ch) {
            case kBell:
                ConsoleCellBell();
                break;
            case 8:  // BS: left, erasing nothing
                if (f.column > f.left) --f.column;
                break;
            case 10:  // LF
                // The column is kept, so starting a fresh line takes CR as well.
                LineFeed();
                break;
            case 13:  // CR
                f.column = f.left;
                break;
            default:
                PutGlyph(ch);
                break;
        }
    }
    // The cursor is shown once per call, not per character.
    if (count > 0) ShowCursor();
}

String ConsoleReadLine() {
    String line;
    for (;;) {
        // A line that can never be ended is taken as it stands.
        if (ConsoleKeysEnded()) {
            ConsoleWrite("\r\n");
            return line;
        }
        std::uint8_t key = ConsoleReadKey();
        if (key == 0) {
            ConsoleReadKey();  // the scan code of a key without a character
            continue;
        }
        if (key == 13) {
            ConsoleWrite("\r\n");
            return line;
        }
        if (key == 8) {
            if (line.length > 0) {
                --line.length;
                // BS erases nothing by itself, so a space overwrites the character and a second BS
                // steps back.
                ConsoleWrite("\b \b");
            }
        } else if (key == 27) {
            while (line.length > 0) {
                --line.length;
                ConsoleWrite("\b \b");
            }
        } else if (key >= 32 && key != 127) {
            // Keys beyond the limit are neither stored nor echoed, keeping screen and line in
            // step.
            if (line.length < kReadLineMax) {
                TextAppendChar(line, static_cast<char>(key));
                ConsoleWriteChars(reinterpret_cast<const char*>(&key), 1);
            }
        }
    }
}
