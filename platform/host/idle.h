// Giving up a time slice on the host: flush the screen, and unless the door
// had work since the last release, sleep in the one wait.
#pragma once

// Makes the wake event; at platform start, so that no signal handler ever
// has to create it.
void HostIdleStart();

// Something reached or left the door (output drawn, a key read, an
// interrupt taken): the next release does not sleep.
void HostNoteActivity();
// The end of every time-slice release.
void HostIdleRelease();

// The one wait: sleeps until local input, the wake event or 'milliseconds'
// (-1: no limit), whichever comes first, a pending lone ESC shortening it;
// then takes in the local input and the interrupts the wake brought. True
// when input or the event arrived.
bool HostIdleWait(int milliseconds);

struct HostIdleStats {
    long releases = 0;
    long sleeps = 0;
};
HostIdleStats HostIdleCounts();

// Wakes the idle wait from another thread or a signal handler: something
// reached the door (a received byte, a carrier change, a new terminal
// size). Thread- and async-signal-safe.
void HostIdleWake();
// The descriptor the idle wait polls for HostIdleWake (-1 before
// HostIdleStart); the wait reads it empty after it fired.
int HostIdleEventFd();
