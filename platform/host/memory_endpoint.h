// An endpoint whose outside is the test itself: bytes pushed towards the
// PC, bytes the PC sent taken back, modem lines set by hand. Safe to use
// from the test's thread while the PC runs.
#pragma once

#include <cstdint>

#include "platform/host/endpoint.h"

// Attaches a fresh memory endpoint to COM 'port' (1 to 4), closing what was
// there; DCD, CTS and DSR on. Answers the endpoint, nullptr for a bad port.
Endpoint* MemoryEndpointAttach(int port);
// The outside sends bytes towards the PC; answers how many fitted.
int MemoryEndpointPush(int port, const std::uint8_t* bytes, int count);
// The outside takes up to 'max' bytes the PC sent.
int MemoryEndpointTake(int port, std::uint8_t* bytes, int max);
// The same, each first waiting up to 'timeoutMs' for bytes to take or for
// room, asleep: an outside that must not compete for the processor.
int MemoryEndpointTakeWaiting(int port, std::uint8_t* bytes, int max, int timeoutMs);
int MemoryEndpointPushWaiting(int port, const std::uint8_t* bytes, int count, int timeoutMs);
// Bytes the PC sent that the outside has not taken yet.
int MemoryEndpointPending(int port);
void MemoryEndpointSetLines(int port, std::uint8_t lines);  // kLine* bits
std::uint8_t MemoryEndpointControl(int port);             // kControl* bits, as last driven
std::int32_t MemoryEndpointSpeed(int port);               // as last programmed, 0 before
// How many bytes each direction holds before it is full (default 64 KiB
// each): a small 'fromPc' makes the PC's transmitter wait for the outside.
void MemoryEndpointSetCapacity(int port, int toPc, int fromPc);
