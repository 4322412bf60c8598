// Colour-code output on any text: what reaches the screen is the text with
// exactly its codes |00 to |23 taken out, and each character shows in the
// colours the codes before it chose.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "door/door_state.h"
#include "door/pipe_codes.h"
#include "platform/host/console_host.h"
#include "terminal/local_ansi.h"

namespace {

bool IsCode(const std::string& s, std::size_t i) {
    return i + 2 < s.size() && s[i] == '|' && s[i + 1] >= '0' && s[i + 1] <= '9' && s[i + 2] >= '0' &&
           s[i + 2] <= '9' && (s[i + 1] - '0') * 10 + (s[i + 2] - '0') <= 23;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Printable characters only, so that the screen holds them one to a cell;
    // at most one screenful, so nothing scrolls away.
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < 200; ++i)
        text += static_cast<char>(data[i] < ' ' || data[i] == 0x7F ? '|' : data[i]);
    DoorState = DoorStateRecord{};
    DoorState.LocalMode = true;
    DoorState.GraphicsMode = kAnsiGraphics;
    DoorState.CurrentFore = 7;
    ConsoleModelReset();
    AnsiReset();
    PrintPipe(MakeText(text.c_str(), static_cast<int>(text.size())));
    int fore = 7, back = 0;
    int cell = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsCode(text, i)) {
            int code = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
            if (code < 16) {
                fore = code;
            } else {
                back = code - 16;
            }
            i += 2;
            continue;
        }
        int row = cell / kScreenColumns, column = cell % kScreenColumns;
        int attr = back << 4 | fore;
        if (static_cast<char>(gConsole.chars[row][column]) != text[i] || gConsole.attrs[row][column] != attr) {
            std::fprintf(stderr, "cell %d shows %02X/%02X, wanted %02X/%02X\n", cell, gConsole.chars[row][column],
                         gConsole.attrs[row][column], static_cast<std::uint8_t>(text[i]), attr);
            std::abort();
        }
        ++cell;
    }
    return 0;
}
