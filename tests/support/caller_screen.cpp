/*
 * Wraps a libvterm terminal so that tests can feed it the door's output and ask what the caller
 * would see. The bytes change state held inside the emulator, and the row and colour functions
 * only read it. Rows and columns count from 1 here but from 0 in libvterm, so each lookup
 * subtracts one.
 */
#include "support/caller_screen.h"

#include <vterm.h>

struct CallerScreen {
    VTerm* vt;
    VTermScreen* screen;
    int columns;
    int rows;
};

namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The first byte tells the length, and each further byte carries six bits: 0x2588 becomes E2 96
// 88.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

CallerScreen* CallerScreenNew(int columns, int rows) {
    auto* s = new CallerScreen{vterm_new(rows, columns), nullptr, columns, rows};
    vterm_set_utf8(s->vt, 1);
    s->screen = vterm_obtain_screen(s->vt);
    vterm_screen_reset(s->screen, 1);
    return s;
}

void CallerScreenFree(CallerScreen* screen) {
    if (screen == nullptr) return;
    // The screen belongs to the terminal and is freed with it.
    vterm_free(screen->vt);
    delete screen;
}

void CallerScreenFeed(CallerScreen* screen, const std::string& bytes) {
    vterm_input_write(screen->vt, bytes.data(), bytes.size());
}

std::string CallerScreenRow(const CallerScreen* screen, int row) {
    std::string out;
    for (int column = 1; column <= screen->columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen->screen, VTermPos{row - 1, column - 1}, &cell);
        // An untouched cell holds 0; the space keeps later columns in place.
        if (cell.chars[0] == 0) out += ' ';
        else AppendUtf8(out, cell.chars[0]);
    }
    return out;
}

int CallerScreenFore(const CallerScreen* screen, int column, int row) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen->screen, VTermPos{row - 1, column - 1}, &cell);
    int index = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 7;
    // Red, index 1, becomes 4 and bright red, index 9, becomes 12. Bold red also gives 12, and the
    // test below keeps bold from adding 8 twice.
    int pc = index < 8 ? kAnsiToPc[index] : kAnsiToPc[(index - 8) & 7] + 8;
    if (cell.attrs.bold && pc < 8) pc += 8;
    return pc;
}
