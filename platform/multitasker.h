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
// The door has work of its own (it has just written, whether or not that
// changed the screen): a host that lets a quiet door sleep in its releases
// takes the next one as a busy door's, which returns at once. DOS has
// nothing to do here: its releases never sleep.
void MultitaskerNoteWork();
