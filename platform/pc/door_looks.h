// The door's looks at its line and the chip side's meetings with its
// buffers, all on the door's thread: the step boundaries where what the
// line side published reaches the chips and interrupts are taken, the
// looks of a busy door, the idle wait's look around its sleep, and the
// interrupt tick that notices a door away from its line (the rule of who
// moves the line is at the top of bus.cpp).
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>

#include "platform/host/idle.h"
#include "platform/pc/away_line.h"
#include "platform/pc/cpu.h"
#include "platform/pc/line_buffers.h"
#include "platform/pc/line_side.h"
#include "platform/pc/pic8259.h"

// The chip side of COM 'port' meets its line buffers now, in the parts
// 'what' names: what the side sends goes out as far as the outside can
// take it, received bytes come in as its room allows, DTR/RTS and the speed reach
// the line side, and the line's modem lines reach the side. The UART calls
// it at the accesses that change what it can take or give, and before IIR
// is read, so that an interrupt routine meets the next event in the same
// entry. Door's thread; does nothing in stepped mode.
void BusServe(int port, int what = kServeAll);
// True when the line side published something the chip side has not seen.
bool BusLineEventPending();
// Every port's chip side meets its buffers (what a line event asks for).
void BusServeAll();

// A step boundary of the door's thread while the line runs (a port
// access, a software interrupt, the end of a wait): what the line side
// published reaches the chips, and pending requests are delivered when the
// interrupt flag allows. Does nothing inside a routine or a port access,
// and in stepped mode. The thread that calls it is the door's: the one the
// interrupt tick (kBusInterruptSignal) is sent to.
void BusTakeInterrupts();
// The same before a port access: only when something waits (the line side's
// news, a request the flag allows, a routine's bytes), so that an access
// costs no call otherwise.
extern std::atomic<std::uint8_t> gBusSendDue;
inline void BusTakeInterruptsBefore() {
    if (gBusLineEvent.load(std::memory_order_relaxed) || gBusSendDue.load(std::memory_order_relaxed) != 0 ||
        (CpuInterruptsEnabled() && PicPendingHint()))
        BusTakeInterrupts();
}

// The interrupt tick: while the door's thread is away from the idle wait a
// timer signals it every kBusInterruptDelayMs; an interrupt left pending is
// taken in the handler, and a door that made no look of its line for a
// whole tick has the line thread move its line. On or off; whether it is on.
void ArmTick(bool on);
// The calling thread becomes the door's, and the tick's handler is set (as
// the line starts).
void DoorLooksAttach();

// Descriptors the lines may add to the idle wait: four ports, four each.
constexpr int kBusPollMax = kHostIdleLinesMax;
// A time-slice release that does not sleep: a look at the lines when an
// endpoint has news, the chip side changed something, a line buffer fills,
// and at least every 4 ms.
void BusLookIfDue();
// Before the idle wait's sleep: a look, then the endpoints' descriptors
// into 'fds' (room for kBusPollMax) and their deadlines into '*timeout',
// made 0 when there is news already; answers how many entries it filled.
int BusWaitBegin(pollfd* fds, int* timeout);
// After the sleep, with the same entries, revents filled in.
void BusWaitEnd(const pollfd* fds);
// The three as the idle wait is handed them when the line starts; no-ops
// while no line runs (stepped mode).
extern const HostIdleLines kBusIdleLines;
// News from an endpoint (its own thread or a signal handler): the door's
// next release looks at the line, a door asleep in the idle wait wakes.
// The endpoints are handed it when the line starts.
void BusWake();
