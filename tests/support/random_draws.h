// The random generator's draws written the same way on both builds: the
// Linux suite compares its own lines with those RANDOM.COM wrote on DOSBox.
#pragma once

#include <cstdint>

#include "base/text.h"

// The seeds drawn from.
constexpr std::uint32_t kRandomDrawSeeds[] = {0, 1, 2, 12345, 0xFFFFFFFFu};
// For the seed: its first three numbers, then ten dice of 1 to 6 as ten
// digits and one draw from the whole signed range, blank-separated.
String RandomDrawLine(std::uint32_t seed);
