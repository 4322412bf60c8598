// The "more" prompt after a screenful, for files shown and the door's own
// paged output alike.
#pragma once

#include <cstdint>

enum MoreAnswers : std::uint8_t { kMore, kStop, kNonStop };

// Asks "More: [C]ontinue, [S]top, [N]on-stop? " (C, Enter or space go on)
// and then wipes the prompt, so the output goes on where it stopped.
std::uint8_t AskMore();
