// Forms: the inputs a door asks beyond a plain line, each echoed to both
// screens and ended by Enter.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/text.h"
#include "platform/clock.h"

// A line of at most 'maxLength' characters that starts as 'fallback': Enter
// takes it as it stands, Backspace edits it, Esc clears it for a new one.
String InputDefault(const String& fallback, int maxLength);
// A line shown as '*' for every character (a password).
String InputMasked(int maxLength);
// A line whose letters are capitals as they are typed.
String InputUpper(int maxLength);
// A number from 'low' to 'high': the prompt's answer shows the range as
// "(low-high): ", and a number outside it or no number asks again.
std::int32_t InputNumber(std::int32_t low, std::int32_t high);
// A date in the drop files' order, MM/DD/YY: the slashes come by themselves;
// Enter takes a whole, real date (years 80 to 99 are 19xx, the rest 20xx),
// and Enter on nothing typed gives 'fallback'.
ClockDate InputDate(const ClockDate& fallback);

// One item of a menu: its hot key and what it does.
struct MenuItem {
    char key;
    const char* text;
};
// Shows each item on a line as "[K] text", then 'prompt', and returns the
// key of the one chosen (a letter in either case), echoed.
char MenuChoose(std::initializer_list<MenuItem> items, const char* prompt);
