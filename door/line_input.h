// Line and number input, echoed to both screens.
#pragma once

#include <cstdint>

#include "base/text.h"

String GetLine();
// The typed number, held to 'bound' from above; -1 for text that is no number.
std::int32_t GetNumber(std::int32_t bound);
