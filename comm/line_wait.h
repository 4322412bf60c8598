// What the line's waits share: the clock they measure spells by, and the
// sysop's F10, which ends a wait for a line that holds the door's output.
#pragma once

// Hundredths of a second since midnight.
long LineHundredths();
// Hundredths from 'since' to now, across midnight too.
long LineElapsed(long since);
// Takes the local keys waiting and answers whether one of them was F10. A
// held line cannot serve the others, so they are not kept.
bool LineEjectKey();
