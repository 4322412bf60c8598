// The emulated PC's bus: the thread that moves bytes and modem lines
// between each COM port's line side and its host endpoint and delivers the
// interrupts that follow, and the stepped mode in which a test does the
// same by hand.
//
// Who is on a port's line is a switch per port. By default the port's
// emulated UART is; another user of the line (a resident FOSSIL driver
// with buffers of its own) installs a BusLineSide for the port and gets
// every transfer of that port instead, through the same two places the
// UART's bytes pass: BusToPc and BusFromPc.
#pragma once

#include <cstdint>

#include "platform/pc/bus_wake.h"  // BusKick, for whoever drives the bus

// One user of a port's line. Every entry is called on the bus thread (or a
// stepped test's thread) with the PC lock held, so it must not call
// PortIn or PortOut; 'port' is 1 to 4.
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
// emulated UART. Call it while the bus thread is stopped, or from the PC's
// own code before the line is used.
void BusSetLineSide(int port, const BusLineSide* side);

// The two places a port's bytes move; each answers how many moved.
int BusToPc(int port);
int BusFromPc(int port);

// Called with the PC lock held before IIR of COM 'port' is read. On the bus
// thread (the interrupt routine it delivers) the port's UART completes at
// once what its line can take or give now: THR empties into the endpoint
// and the next received bytes enter as RTS and the room allow, so that the
// routine meets the next event within the same entry. Anywhere else
// (stepped mode, the main line) it does nothing.
void BusServeNow(int port);

// Power-on state of the chips, the controllers and the processor, with
// the IRQ wiring from DOORKIT_COMn_IRQ.
void PcReset();

// The bus thread: started at platform start after the endpoints opened,
// stopped (joined) before they close. It blocks every signal and sleeps in
// poll while nothing happens.
void BusStart();
void BusStop();
bool BusRunning();

// Stepped mode (no bus thread): one pass over every port and endpoint, then
// the interrupts that follow; answers whether anything moved.
bool BusStepPass();
// The line of COM 'port' stepped by hand, with no endpoint: a byte arrives
// (false while the UART has no room for it), the transmitter gives up its
// oldest byte (false when it holds none), the modem lines change, and the
// character time-out of a 16550A. Each delivers the interrupts that follow.
bool BusStepReceive(int port, std::uint8_t byte);
bool BusStepTransmit(int port, std::uint8_t* byte);
void BusStepLines(int port, std::uint8_t lines);
void BusStepTimeout(int port);
