// What the line's waits share: the clock they measure spells by, and the
// sysop's F10, which ends a wait for a line that holds the door's output.
#pragma once

#include <cstdint>

// Hundredths of a second since midnight.
long LineHundredths();
// Hundredths from 'since' to now, across midnight too.
long LineElapsed(long since);
// Looks through the local keys waiting and answers whether one of them was
// F10. The others are kept, in order, for the door's key input.
bool LineEjectKey();
// The local keyboard as the door's key input reads it: the keys kept by
// LineEjectKey first, then the console's.
bool LineKeyWaiting();
std::uint8_t LineReadKey();
// Forgets the kept keys (start-up).
void LineKeysReset();
