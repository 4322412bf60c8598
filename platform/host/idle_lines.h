// The caller's lines as the idle wait sees them: the door's thread moves
// them itself, at its releases and around the wait's sleep. The emulated
// PC's bus (platform/pc/bus.cpp) does the moving; no-ops while no line
// runs (stepped mode).
#pragma once

#include <poll.h>

// Descriptors the lines may add to the wait: four ports, four each.
constexpr int kBusPollMax = 16;

// A time-slice release that does not sleep: a look at the lines when an
// endpoint has news, the chip side changed something, a line buffer fills,
// and at least every 4 ms.
void BusLookIfDue();
// Before the wait's sleep: a look, then the endpoints' descriptors into
// 'fds' (room for kBusPollMax) and their deadlines into '*timeout', made 0
// when there is news already; answers how many entries it filled.
int BusWaitBegin(pollfd* fds, int* timeout);
// After the sleep, with the same entries, revents filled in.
void BusWaitEnd(const pollfd* fds);
