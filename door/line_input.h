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
// The typed number, held to 'bound' from above; -1 for text that is no number.
std::int32_t GetNumber(std::int32_t bound);
