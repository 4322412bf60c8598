// Each COM port's line buffers, one each way between the chip side (the
// door's thread) and whoever moves the line (the rule is at the top of bus.cpp), and the two
// halves of a pass over them: the line half between the buffers and the
// endpoints, the chip half between the buffers and the port's chip side.
// Between the threads cross only the buffers (one writer and one reader
// each) and the published words of LineBuffers.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>

#include "platform/host/byte_queue.h"
#include "platform/host/clock.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/pc/line_side.h"

constexpr int kLinePorts = kEndpointPorts;
constexpr int kLineBufferBytes = 4096;  // each way, per port
static_assert(kHostIdleLinesMax == kEndpointPorts * kEndpointPollMax, "room for every endpoint's descriptors");

// Crosses between the threads.
struct LineBuffers {
    ByteRing<kLineBufferBytes> toPc;    // written by the line half
    ByteRing<kLineBufferBytes> fromPc;  // written by the chip half
    std::atomic<int> lines{-1};         // the endpoint's kLine* bits; -1 before the first look
    std::atomic<bool> quiet{false};     // the line fell silent after bytes
    std::atomic<int> control{0};        // DTR/RTS as the chip side drives them
    std::atomic<std::int32_t> speed{0};
    // Bytes the chip side may have put in fromPc in all: what the endpoint
    // took so far and what it can take now. The transmitter runs ahead of
    // the outside by no more.
    std::atomic<std::uint32_t> sendAllowed{0};
    // The chip side stopped short of the credit: more credit is an event.
    std::atomic<bool> wantCredit{false};
    // The line half filled toPc: room there is work for it.
    std::atomic<bool> wantRoom{false};
};
extern LineBuffers gLineBuffers[kLinePorts];

// The line runs (a line thread and the door's looks); otherwise stepped
// mode, where a test moves the line.
extern std::atomic<bool> gBusRunning;
inline bool BusRunning() { return gBusRunning.load(std::memory_order_relaxed); }

// Something for the chip side: set by the line half, taken by the door.
extern std::atomic<bool> gBusLineEvent;
// Events raised in all (a serving line thread's bound on them).
extern std::atomic<std::uint32_t> gBusLineEvents;

// The endpoint of COM 'port', or nullptr for none.
Endpoint* LineEndpoint(int port);
// Every port's line half; answers whether anything moved or was news for
// the chip side, which it then raises (gBusLineEvent), waking the idle wait
// too when 'wakeDoor' (the door may sleep there). Whoever holds the line
// calls it (stepped mode: the test).
bool LinePass(bool wakeDoor);
// One port's chip half in the parts 'what' names (kServe* bits); door's
// thread. Answers whether the line half has something to carry out;
// '*news' when that needs a look soon.
bool ChipTransfer(int port, int what, bool* news);
// Every port's chip half; answers whether any had work for the line half.
bool ChipPass(bool* news);
// Whether a line buffer holds bytes: from the chips, to the chips.
bool LineAnyToSend();
bool LineAnyReceived();
// Whether a look is worth it for the buffers alone: one toward the
// outside is half full, or the chips wait for credit.
bool LineBuffersPress();
// Whether COM 'port''s buffer toward the outside is half full.
bool LineBufferHalfFull(int port);
// Whether the chip side of COM 'port' still holds bytes for an endpoint.
bool ChipHoldsBytes(int port);
// Gives COM 'port' to 'side' (nullptr: the emulated UART).
void LineSetSide(int port, const BusLineSide* side);
// Power-on state of every port's buffers and records.
void LineBuffersReset();

// A look at the lines: the clock is read once for all it does.
struct LineLook {
    LineLook() { ClockLookBegin(); }
    ~LineLook() { ClockLookEnd(); }
    LineLook(const LineLook&) = delete;
    LineLook& operator=(const LineLook&) = delete;
};

// Which of a wait's entries belong to which endpoint.
struct PollPlan {
    int count[kLinePorts] = {};
    int total = 0;
};
// Every endpoint's descriptors into 'fds' (room for kHostIdleLinesMax); their
// deadlines shorten '*timeout'.
PollPlan EndpointsPollSet(pollfd* fds, int* timeout);
// What a wait on those entries found, to each endpoint.
void EndpointsReady(const pollfd* fds, const PollPlan& plan);
