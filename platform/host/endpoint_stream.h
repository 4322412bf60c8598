// A COM port's line over descriptors: bytes in and out through two queues,
// the line's filters on the way (stream_filters.h), input paced at the
// programmed speed (and output too when asked), carrier while the peer is
// there. The socket, descriptor, stdio and device kinds are built on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/host/endpoint.h"
#include "platform/host/stream_state.h"

// The stream record of the endpoint's port, reset.
StreamState& StreamClaim(Endpoint& e);
StreamState& StreamOf(Endpoint& e);

// Makes the descriptors non-blocking (their flags put back at the end),
// starts telnet when the options ask, and attaches 'ops' and the record to
// 'e'. Answers false, after its line on stderr, when telnet cannot start.
bool StreamStart(Endpoint& e, StreamState& s, const EndpointOps* ops);

// True while the peer is there and no hang-up was signalled.
bool StreamCarrier(const StreamState& s);
// The modem lines of a line without modem lines: CTS and DSR always, DCD
// while the carrier lasts.
std::uint8_t StreamLines(Endpoint& e);

// The operations every stream kind shares.
int StreamReceive(Endpoint& e, std::uint8_t* bytes, int max);
int StreamSend(Endpoint& e, const std::uint8_t* bytes, int count);
void StreamControl(Endpoint& e, std::uint8_t mcr);
void StreamSpeed(Endpoint& e, std::int32_t bitsPerSecond);
int StreamPollSet(Endpoint& e, pollfd* fds, int max, bool wantSend);
void StreamReady(Endpoint& e, const pollfd* fds, int count);
int StreamTimeoutMs(Endpoint& e);
void StreamRestore(Endpoint& e);
void StreamClose(Endpoint& e);
int StreamSendRoom(Endpoint& e);

// The table of a plain stream (sockets, pipes).
extern const EndpointOps kStreamOps;

// Writes queued output now, as far as the descriptor takes it.
void StreamFlush(StreamState& s);
