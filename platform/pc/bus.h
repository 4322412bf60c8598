// The emulated PC's bus. Each COM port's line has two buffers, one each
// way, between two sides:
// - the line side, a host thread of its own (the line thread), moves bytes
//   between the buffers and the port's endpoint, publishes the endpoint's
//   modem lines and wakes the door; it never touches a chip;
// - the chip side runs on the door's thread, the PC's only processor: the
//   UART (or a resident FOSSIL driver that took the port) takes from and
//   gives to the buffers when the door reaches it, and whatever that raises
//   is delivered as an interrupt between the door's steps.
// Stepped mode (no line thread) does both by hand for tests.
//
// Who is on a port's chip side is a switch per port: by default the
// port's emulated UART; a resident FOSSIL driver with buffers of its own
// installs a BusLineSide for the port instead.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pc/cpu.h"
#include "platform/pc/pic8259.h"

// One user of a port's line, called on the door's thread only (it may not
// call PortIn or PortOut); 'port' is 1 to 4.
struct BusLineSide {
    // How many bytes from the outside the user can take now.
    int (*receiveRoom)(int port);
    // Bytes from the outside, at most the room just answered.
    void (*receive)(int port, const std::uint8_t* bytes, int count);
    // The oldest bytes the user wants sent, left in place.
    int (*peekSent)(int port, std::uint8_t* bytes, int max);
    // The outside took the first 'count' of them.
    void (*takeSent)(int port, int count);
    // CTS, DSR, RI and DCD as the outside holds them (kLine* bits), on
    // every change.
    void (*setLines)(int port, std::uint8_t lines);
    // DTR and RTS as the user drives them (kControl* bits).
    std::uint8_t (*control)(int port);
    // The line speed the user programmed, in bits per second (0: none).
    std::int32_t (*speed)(int port);
    // Nothing more is arriving for now (optional: nullptr).
    void (*quiet)(int port);
};

// Gives COM 'port' (1 to 4) to 'side'; nullptr gives it back to the
// emulated UART. On the door's thread.
void BusSetLineSide(int port, const BusLineSide* side);

// The chip side of COM 'port' meets its line buffers now, in the parts
// 'what' names: what the side sends goes out as far as the outside can
// take it, received bytes come in as its room allows, DTR/RTS and the speed reach
// the line side, and the line's modem lines reach the side. The UART calls
// it at the accesses that change what it can take or give, and before IIR
// is read, so that an interrupt routine meets the next event in the same
// entry. Door's thread; does nothing in stepped mode.
constexpr int kServeSend = 1;
constexpr int kServeReceive = 2;
constexpr int kServeControl = 4;
constexpr int kServeLines = 8;
constexpr int kServeAll = kServeSend | kServeReceive | kServeControl | kServeLines;
void BusServe(int port, int what = kServeAll);
// True when the line side published something the chip side has not seen.
bool BusLineEventPending();
// Every port's chip side meets its buffers (what a line event asks for).
void BusServeAll();

// Power-on state of the chips, the controllers and the processor, each
// UART on its standard IRQ line.
void PcReset();
// Wires COM 'port' (1 to 4) to IRQ line 'irq' (0 to 15).
void PcWireIrq(int port, int irq);

// The line thread: started at platform start after the endpoints opened,
// by the thread that is then the PC's processor; stopped (joined) before
// the endpoints close, after what the door sent last has reached them
// (bounded). It blocks every signal but faults. It sleeps until the door
// stays away from the line for a whole interrupt tick (a door that only
// computes, or sleeps outside the idle wait), moves the line meanwhile, and
// hands it back at the door's next look. A program that ends without
// stopping it has it stopped at exit.
void BusStart();
void BusStop();
extern std::atomic<bool> gBusRunning;
inline bool BusRunning() { return gBusRunning.load(std::memory_order_relaxed); }

// A step boundary of the door's thread while the line runs (a port
// access, a software interrupt, the end of a wait): what the line side
// published reaches the chips, and pending requests are delivered when the
// interrupt flag allows. Does nothing inside a routine or a port access,
// and in stepped mode. The thread that calls it is the door's: the one the
// interrupt tick (SIGURG, which nothing else here uses) is sent to.
void BusTakeInterrupts();
// The same before a port access: only when something waits (the line side's
// news, a request the flag allows, a routine's bytes), so that an access
// costs no call otherwise.
extern std::atomic<bool> gBusLineEvent;
extern std::atomic<std::uint8_t> gBusSendDue;
inline void BusTakeInterruptsBefore() {
    if (gBusLineEvent.load(std::memory_order_relaxed) || gBusSendDue.load(std::memory_order_relaxed) != 0 ||
        (CpuInterruptsEnabled() && PicPendingHint()))
        BusTakeInterrupts();
}

// The interrupt tick: while the door's thread is away from the idle wait a
// timer signals it this often; an interrupt left pending is taken in the
// handler, and a door that made no look of its line for a whole tick has
// the line thread move its line.
constexpr int kBusInterruptDelayMs = 2;

// Stepped mode (no line thread): one pass over every port and endpoint,
// both sides, then the interrupts that follow; answers whether anything
// moved.
bool BusStepPass();
// The line of COM 'port' stepped by hand, with no endpoint: a byte arrives
// (false while the UART has no room for it), the transmitter gives up its
// oldest byte (false when it holds none), the modem lines change, and the
// character time-out of a 16550A. Each delivers the interrupts that follow.
bool BusStepReceive(int port, std::uint8_t byte);
bool BusStepTransmit(int port, std::uint8_t* byte);
void BusStepLines(int port, std::uint8_t lines);
void BusStepTimeout(int port);
