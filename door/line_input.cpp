#include "door/line_input.h"

#include "base/helpers.h"
#include "door/key_input.h"
#include "door/output.h"
#include "platform/keys.h"

namespace {

// What one kind of line input takes: its longest line and its characters.
struct LineRules {
    int maxLength;
    bool allPrintable;  // every printable PC character, else ' ' to '}'
    bool fullRefuses;   // a full line refuses the key, else echoes it all the same
};

// DEL, as terminals send it for the Backspace key.
constexpr std::uint8_t kDel = 127;

bool Takes(const LineRules& rules, std::uint8_t key) {
    if (rules.allPrintable) return key >= ' ' && key != kDel;
    return key >= ' ' && key <= '}';
}

String ReadLine(const LineRules& rules) {
    String line;
    for (;;) {
        std::uint8_t key = GetKey();
        if (key == kEnter) {
            Print("\r\n");
            return line;
        }
        if (key == kBackspace || (rules.allPrintable && key == kDel)) {
            if (line.length > 0) {
                --line.length;
                Print("\b \b");
            }
        } else if (Takes(rules, key)) {
            if (rules.fullRefuses && line.length >= rules.maxLength) continue;
            TextAppendChar(line, static_cast<char>(key));
            char echo = static_cast<char>(key);
            Print(MakeText(&echo, 1));
        } else if (key == kEsc) {
            for (int i = 0; i < line.length; ++i) Print("\b \b");
            line.length = 0;
        }
    }
}

}  // namespace

String GetLine() { return ReadLine(LineRules{kTextMax, false, false}); }

String InputLine(int maxLength) {
    int bound = maxLength < 1 ? 1 : maxLength > kTextMax ? kTextMax : maxLength;
    return ReadLine(LineRules{bound, true, true});
}

std::int32_t GetNumber(std::int32_t bound) {
    std::int32_t n = TextToInt(GetLine());
    return n > bound ? bound : n;
}
