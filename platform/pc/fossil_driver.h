// The emulated resident FOSSIL driver behind interrupt 14h: transmit and
// receive buffers of its own per port, on the same endpoints as the UARTs.
#pragma once

#include <cstdint>

constexpr int kFossilPorts = 4;                 // FOSSIL ports 0 to 3: COM1 to COM4
constexpr int kFossilReceiveBufferSize = 2048;  // characters per port
constexpr int kFossilTransmitBufferSize = 2048;

// Reads DOORKIT_FOSSIL (resident or absent) and empties every port.
void FossilDriverStart();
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
// the driver: its line side then belongs to the driver, not to the UART.
bool FossilDriverOwns(int port);
// Moves what can move between COM 'port's buffers and its endpoint: the
// received bytes there is room for, the queued bytes the endpoint takes, the
// modem lines. Run by whoever serves the line (the bus thread); answers true
// when something reached the door (a byte, a change of the lines).
bool FossilDriverMove(int port);
// True while COM 'port' has queued bytes for its endpoint.
bool FossilDriverWantsSend(int port);

// At the program's end: the bytes still queued leave for the caller, as a
// resident driver goes on sending after the door ended; at most
// 'timeoutMs', and not while the carrier is gone.
void FossilDriverFinish(int timeoutMs);
