// The emulated PC's bus. Each COM port's line has two buffers, one each
// way, between two sides:
// - the line side moves bytes between the buffers and the port's endpoint
//   and publishes the endpoint's modem lines; it never touches a chip. The
//   door's thread runs it at its looks, the line thread while the door
//   stays away (the rule is at the top of bus.cpp);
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

#include "platform/pc/door_looks.h"
#include "platform/pc/line_side.h"

// Gives COM 'port' (1 to 4) to 'side'; nullptr gives it back to the
// emulated UART. On the door's thread.
void BusSetLineSide(int port, const BusLineSide* side);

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
