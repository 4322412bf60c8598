// The local line editor, the same on every platform: Backspace takes one
// character back, Esc the whole line, Enter ends it; keys without a
// character are skipped.
#include "platform/console.h"

String ConsoleReadLine() {
    String line;
    for (;;) {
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
                ConsoleWrite("\b \b");
            }
        } else if (key == 27) {
            while (line.length > 0) {
                --line.length;
                ConsoleWrite("\b \b");
            }
        } else if (key >= 32 && key != 127) {
            if (line.length < kReadLineMax) {
                TextAppendChar(line, static_cast<char>(key));
                ConsoleWriteChars(reinterpret_cast<const char*>(&key), 1);
            }
        }
    }
}
