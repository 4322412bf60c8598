// The emulated resident FOSSIL driver behind interrupt 14h: transmit and
// receive buffers of its own per port, on the same endpoints as the UARTs.
// Without a line thread (tests) each call steps the bus itself.
#pragma once

#include <cstdint>

#include "platform/fossil_service.h"
#include "platform/pc/fossil_line.h"

// Empties every port; 'resident' as the board has it (absent: nothing
// answers interrupt 14h).
void FossilDriverStart(bool resident = true);
// Tests: a resident driver, or none answering at all.
void FossilDriverSetResident(bool resident);
// Tests: what the presence test answers instead of 1954h.
void FossilDriverSetSignature(std::uint16_t signature);

// Tests: the interrupt 14h calls made since the last clear, the first
// kFossilLogMax of them, with the bytes of a block write.
constexpr int kFossilLogMax = 64;
constexpr int kFossilLogBlockMax = 255;
struct FossilCall {
    std::uint16_t ax, cx, dx;
    std::uint16_t answer;
    int blockLength;
    std::uint8_t block[kFossilLogBlockMax];
};
int FossilDriverLogCount();
const FossilCall& FossilDriverLogEntry(int index);
void FossilDriverLogClear();

// True once the door activated or initialised COM 'port' (1 to 4) through
// the driver: the port's chip side on the bus is then the driver's, not
// the UART's.
bool FossilDriverOwns(int port);

// At the program's end: the bytes still queued leave for the caller, as a
// resident driver goes on sending after the door ended; at most
// 'timeoutMs', and not while the carrier is gone.
void FossilDriverFinish(int timeoutMs);
