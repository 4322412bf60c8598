// Giving up a time slice on the host: flush the screen, and sleep only when
// the door has been idle for several releases in a row.
#pragma once

// Something reached or left the door (output drawn, a key read): the next
// releases do not sleep.
void HostNoteActivity();
// The end of every time-slice release.
void HostIdleRelease();

struct HostIdleStats {
    long releases = 0;
    long sleeps = 0;
};
HostIdleStats HostIdleCounts();

// Wakes the idle wait from another thread or a signal handler: something
// reached the door (a received byte, a carrier change). Thread- and
// async-signal-safe.
void HostIdleWake();
// The descriptor the idle wait polls for HostIdleWake; after it fired,
// HostIdleTakeWake reads it empty and lets the next wake write again.
int HostIdleEventFd();
void HostIdleTakeWake();
