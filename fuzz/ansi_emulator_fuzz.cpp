// The local ANSI emulator on arbitrary bytes in arbitrary splits: after every
// write the cursor must be inside the window and the window inside 80x25.
//
// Input: byte 0 chooses the start window (bit 7: the status line's rows 1-24)
// and how many split sizes follow (low three bits, plus one); those bytes are
// the string lengths, used in turn, for the rest of the input. The same bytes
// fed one by one through the parser must leave the same screen.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/host/console_host.h"
#include "terminal/ansi_parser.h"
#include "terminal/local_ansi.h"

namespace {

void Check(const char* what, bool ok) {
    if (ok) return;
    std::fprintf(stderr, "emulator invariant broken: %s (window %d,%d-%d,%d cursor %d,%d)\n", what, gConsole.left,
                 gConsole.top, gConsole.right, gConsole.bottom, gConsole.column, gConsole.row);
    std::abort();
}

void CheckModel() {
    Check("window inside the screen", gConsole.left >= 1 && gConsole.top >= 1 && gConsole.right <= kScreenColumns &&
                                          gConsole.bottom <= kScreenRows);
    Check("window not empty", gConsole.left <= gConsole.right && gConsole.top <= gConsole.bottom);
    Check("cursor inside the window", gConsole.column >= gConsole.left && gConsole.column <= gConsole.right &&
                                          gConsole.row >= gConsole.top && gConsole.row <= gConsole.bottom);
    Check("sequence within its bound", AnsiParser.SequenceBuffer.length <= kSequenceMax);
}

// The screen and cursor of two runs are the same.
bool SameScreen(const ConsoleModel& a, const ConsoleModel& b) {
    return std::memcmp(a.chars, b.chars, sizeof a.chars) == 0 && std::memcmp(a.attrs, b.attrs, sizeof a.attrs) == 0 &&
           a.column == b.column && a.row == b.row && a.left == b.left && a.top == b.top && a.right == b.right &&
           a.bottom == b.bottom && a.fore == b.fore && a.back == b.back && a.blink == b.blink;
}

// A bell would sleep 75 ms; an ordinary glyph takes the same path through the parser.
char Byte(std::uint8_t b) { return b == 7 ? 1 : static_cast<char>(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConsoleModelReset();
    AnsiReset();
    if (size == 0) return 0;
    if (data[0] & 0x80) ConsoleSetWindow(1, 1, kScreenColumns, kScreenRows - 1);
    std::size_t splits = (data[0] & 7) + 1;
    if (size < 1 + splits) return 0;
    const std::uint8_t* sizes = data + 1;
    std::size_t at = 1 + splits;
    for (std::size_t turn = 0; at < size; ++turn) {
        std::size_t want = sizes[turn % splits] % 255 + 1;
        String piece;
        for (; at < size && piece.length < want; ++at) TextAppendChar(piece, Byte(data[at]));
        LocalAnsiWrite(piece);
        CheckModel();
    }

    static ConsoleModel split;
    split = gConsole;
    ConsoleModelReset();
    AnsiReset();
    if (data[0] & 0x80) ConsoleSetWindow(1, 1, kScreenColumns, kScreenRows - 1);
    for (at = 1 + splits; at < size; ++at) AnsiFeedChar(Byte(data[at]));
    Check("split writes and single characters agree", SameScreen(split, gConsole));
    return 0;
}
