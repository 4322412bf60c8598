/*
 * Asks for defaulted, masked, capital, numeric and date answers and for a menu choice. Text and
 * number inputs hand their limits to LineEdit, which handles the keys; dates read GetKey directly
 * because their slashes come and go with the digits. Numbers and dates keep asking until an answer
 * passes, while a date's fallback is returned unchecked.
 */
#include "door/forms.h"

#include "base/helpers.h"
#include "door/key_input.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/pipe_codes.h"
#include "door/prompts.h"
#include "platform/keys.h"

namespace {

int Bounded(int maxLength) { return maxLength < 1 ? 1 : maxLength > kTextMax ? kTextMax : maxLength; }

constexpr int kDateLength = 8;  // MM/DD/YY
constexpr std::uint8_t kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The date "MM/DD/YY" names, or a year of 0 when it names none.
ClockDate DateOf(const String& text) {
    ClockDate none;
    none.year = 0;
    if (text.length != kDateLength) return none;
    int month = TextToInt(TextSlice(text, 0, 2));
    int day = TextToInt(TextSlice(text, 3, 2));
    int yy = TextToInt(TextSlice(text, 6, 2));
    int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    // The month test must come first, as it guards the kDaysIn index. The table gives February 29
    // days, so the next line turns away 02/29/23.
    if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1]) return none;
    if (month == 2 && day == 29 && !LeapYear(year)) return none;
    ClockDate d;
    d.year = static_cast<std::uint16_t>(year);
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    // Zeller's rule, from March; 0 is Sunday.
    int m = month < 3 ? month + 12 : month;
    int y = month < 3 ? year - 1 : year;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last. Adding 6 moves Zeller's 0 from Saturday to Sunday: 02/29/24 has m 14 and y 2023, and
    // 2587 % 7 gives 4, a Thursday.
    d.weekday = static_cast<std::uint8_t>((day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400 + 6) % 7);
    return d;
}

}  // namespace

String InputDefault(const String& fallback, int maxLength) {
    return LineEdit(fallback, LineRules{Bounded(maxLength), true, true});
}

String InputMasked(int maxLength) { return LineEdit(String(), LineRules{Bounded(maxLength), true, true, '*'}); }

String InputUpper(int maxLength) { return LineEdit(String(), LineRules{Bounded(maxLength), true, true, 0, true}); }

std::int32_t InputNumber(std::int32_t low, std::int32_t high) {
    // Reversed ends collapse to 'low'; otherwise no number could pass and the loop would never
    // end.
    if (high < low) high = low;
    String range = TextJoin(TextJoin("(", IntToText(low)), "-");
    TextAppend(range, IntToText(high));
    TextAppend(range, "): ");
    // Room for the longest number either end has, its sign included.
    int width = IntToText(low).length > IntToText(high).length ? IntToText(low).length : IntToText(high).length;
    for (;;) {
        Print(range);
        String typed = LineEdit(String(), LineRules{width, true, true, 0, false, "-0123456789"});
        std::int32_t n = TextToInt(typed);
        // TextToInt gives -1 for text that is no number, so a real -1 is known by its spelling.
        bool number = typed.length > 0 && (n != -1 || TextEquals(typed, "-1"));
        if (number && n >= low && n <= high) return n;
    }
}

ClockDate InputDate(const ClockDate& fallback) {
    String typed;
    for (;;) {
        std::uint8_t key = GetKey();
        if (key == kEnter) {
            if (typed.length == 0) break;
            ClockDate d = DateOf(typed);
            if (d.year != 0) {
                Print("\r\n");
                return d;
            }
        } else if (key == kBackspace || key == 127) {
            // A slash the door put there goes with the digit before it.
            int drop = typed.length == 3 || typed.length == 6 ? 2 : typed.length > 0 ? 1 : 0;
            for (int i = 0; i < drop; ++i) Print("\b \b");
            typed.length = static_cast<std::uint8_t>(typed.length - drop);
        } else if (key >= '0' && key <= '9' && typed.length < kDateLength) {
            TextAppendChar(typed, static_cast<char>(key));
            if (typed.length == 2 || typed.length == 5) TextAppendChar(typed, '/');
            // A digit that brought a slash is echoed with it: typing the 2 of 12 sends "2/".
            Print(TextSlice(typed, typed.length - (typed.length == 3 || typed.length == 6 ? 2 : 1)));
        }
    }
    Print("\r\n");
    return fallback;
}

char MenuChoose(std::initializer_list<MenuItem> items, const char* prompt) {
    char keys[32] = {};
    int count = 0;
    for (const MenuItem& item : items) {
        // The last byte stays 0 to end the string for HotKey, so items past the 31st are neither
        // shown nor accepted.
        if (count + 1 >= static_cast<int>(sizeof keys)) break;
        keys[count++] = item.key;
        char key[] = {'[', item.key, ']', ' '};
        PrintPipe("|15");
        Print(MakeText(key, 4));
        PrintPipe("|07");
        PrintLn(item.text);
    }
    Print(prompt);
    return HotKey(keys);
}
