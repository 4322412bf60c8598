#include "door/line_input.h"

#include "base/helpers.h"
#include "door/key_input.h"
#include "door/output.h"
#include "platform/keys.h"

String GetLine() {
    String line;
    for (;;) {
        std::uint8_t key = GetKey();
        if (key == kEnter) {
            Print("\r\n");
            return line;
        }
        if (key == kBackspace) {
            if (line.length > 0) {
                --line.length;
                Print("\b \b");
            }
        } else if (key >= ' ' && key <= '}') {
            TextAppendChar(line, static_cast<char>(key));
            char echo = static_cast<char>(key);
            Print(MakeText(&echo, 1));
        } else if (key == kEsc) {
            for (int i = 0; i < line.length; ++i) Print("\b \b");
            line.length = 0;
        }
    }
}

std::int32_t GetNumber(std::int32_t bound) {
    std::int32_t n = TextToInt(GetLine());
    return n > bound ? bound : n;
}
