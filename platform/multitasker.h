// Which multitasker hosts the door, and giving idle time back to it.
#pragma once

#include <cstdint>

enum MultitaskerKinds : std::uint8_t {
    kPlainDos = 0,
    kOs2 = 1,
    kWindows = 2,
    kDesqview = 3,
};

extern std::uint8_t MultitaskerKind;

void DetectMultitasker();
void GiveUpTimeSlice();
