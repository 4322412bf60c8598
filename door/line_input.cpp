/*
 * Runs one key loop for the line inputs, with LineRules deciding which keys count and what is
 * shown. The string and the screen change together, one cell per character, so erasing needs only
 * the line's length. Keys come from GetKey, which may end the door during a wait.
 */
#include "door/line_input.h"

#include "base/helpers.h"
#include "door/key_input.h"
#include "door/output.h"
#include "platform/keys.h"

namespace {

// DEL, as terminals send it for the Backspace key.
constexpr std::uint8_t kDelChar = 127;

bool Takes(const LineRules& rules, std::uint8_t key) {
    // A list in 'only' overrides the printable ranges altogether.
    if (rules.only != nullptr) {
        for (const char* c = rules.only; *c != '\0'; ++c)
            if (static_cast<std::uint8_t>(*c) == key) return true;
        return false;
    }
    if (rules.allPrintable) return key >= ' ' && key != kDelChar;
    return key >= ' ' && key <= '}';
}

void Echo(const LineRules& rules, char c) {
    char shown = rules.mask != 0 ? rules.mask : c;
    Print(MakeText(&shown, 1));
}

void Erase(int count) {
    for (int i = 0; i < count; ++i) Print("\b \b");
}

}  // namespace

String LineEdit(const String& initial, const LineRules& rules) {
    String line = initial;
    if (line.length > rules.maxLength) line.length = static_cast<std::uint8_t>(rules.maxLength);
    // The initial text is cut to length but not checked against the rules or turned into capitals.
    for (int i = 0; i < line.length; ++i) Echo(rules, line.chars[i]);
    for (;;) {
        std::uint8_t key = GetKey();
        if (key == kEnter) {
            Print("\r\n");
            return line;
        }
        if (key == kBackspace || (rules.allPrintable && key == kDelChar)) {
            if (line.length > 0) {
                --line.length;
                Erase(1);
            }
        } else if (Takes(rules, key)) {
            if (rules.fullRefuses && line.length >= rules.maxLength) continue;
            char c = static_cast<char>(key);
            // Capitals are made after Takes has judged the key as typed, and only for a to z.
            if (rules.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            TextAppendChar(line, c);
            Echo(rules, c);
        } else if (key == kEsc) {
            Erase(line.length);
            line.length = 0;
        }
    }
}

String GetLine() { return LineEdit(String(), LineRules{kTextMax, false, false}); }

String InputLine(int maxLength) {
    int bound = maxLength < 1 ? 1 : maxLength > kTextMax ? kTextMax : maxLength;
    return LineEdit(String(), LineRules{bound, true, true});
}

std::int32_t GetNumber(std::int32_t bound) {
    std::int32_t n = TextToInt(GetLine());
    // Only the top is held: with a bound of 50, 80 becomes 50, but -1 passes through for the
    // caller to test.
    return n > bound ? bound : n;
}
