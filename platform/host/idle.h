// Giving up a time slice on the host: unless the door had work lately,
// sleep in the one wait.
#pragma once

#include <poll.h>

#include <cstdint>

// Makes the wake event; at platform start, so that no signal handler ever
// has to create it.
void HostIdleStart();

// Something reached or left the door (output drawn, a key read, an
// interrupt taken, the driver at its buffers): the next releases do not
// sleep.
void HostNoteActivity();
// The end of every time-slice release; true when it slept in the one wait,
// so that the local input is to be taken in.
bool HostIdleRelease();

// What the one wait watches besides its wake event. The local input hands
// them over as it starts and whenever they change (its end, a half-read
// key), so the wait never asks for them.
struct HostIdleSources {
    int inputFd = -1;               // the local keys; -1 for none
    std::int64_t escapeDueMs = -1;  // on ClockSteadyMs, when a lone ESC becomes the Esc key; -1 for none
    std::int64_t drawDueMs = -1;    // on ClockSteadyMs, when a drawing held for its frame is due; -1 for none
};
void HostIdleSetSources(const HostIdleSources& sources);

// The caller's lines as the wait sees them: the door's thread moves them
// itself, at its releases and around the wait's sleep. Whoever runs the
// lines hands them over as they start; until then the wait has none.
struct HostIdleLines {
    // A release that does not sleep: a look at the lines if one is due.
    void (*lookIfDue)();
    // Before the sleep: the lines' descriptors into 'fds' (room for
    // kHostIdleLinesMax) and their deadlines into '*timeout', made 0 when
    // there is news already; answers how many entries it filled.
    int (*waitBegin)(pollfd* fds, int* timeout);
    // After the sleep, with the same entries, revents filled in.
    void (*waitEnd)(const pollfd* fds);
};
constexpr int kHostIdleLinesMax = 16;
void HostIdleSetLines(const HostIdleLines* lines);

// The one wait: sleeps until local input, the wake event or 'milliseconds'
// (-1: no limit), whichever comes first, a pending lone ESC or a held
// drawing shortening it.
// True when input or the event arrived; the caller takes the input in
// (also when nothing fired: a pending ESC may have expired).
bool HostIdleWait(int milliseconds);

// Whether reading the sysop's keys is worth a system call now. Within a
// run of releases (and the wait that ends one, which watches the keys too)
// they are read only when the wait saw some, when a caller's line brought
// bytes since the last read (so a local key still goes first), or a
// millisecond after it; any other ask reads them. The input notes each
// read; the bus notes the caller's bytes (any thread).
bool HostIdleInputLookDue();
void HostIdleNoteInputLook();
void HostIdleNoteLineInput();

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
