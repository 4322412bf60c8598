// Line and number input, echoed to both screens.
#pragma once

#include <cstdint>

#include "base/text.h"

// A line of the characters ' ' to '}', as long as a text may be.
String GetLine();
// A line of at most 'maxLength' characters (1 to 255), taking every
// printable PC character (32 to 255 but DEL, which erases as Backspace
// does); Esc clears it, Enter ends it.
String InputLine(int maxLength);
// What one kind of line input takes: its longest line and its characters.
struct LineRules {
    int maxLength;
    bool allPrintable;  // every printable PC character, else ' ' to '}'
    bool fullRefuses;   // a full line refuses the key, else echoes it all the same
    char mask = 0;      // shown for every character typed, 0 for the character
    bool upper = false;            // letters become capitals as they are typed
    const char* only = nullptr;    // the characters taken, when not all of them
};
// The line editor of every input: starts from 'initial' (shown, and taken as
// typed), Backspace erases, Esc clears, Enter ends.
String LineEdit(const String& initial, const LineRules& rules);

// The typed number, held to 'bound' from above; -1 for text that is no number.
std::int32_t GetNumber(std::int32_t bound);
