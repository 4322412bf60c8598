// The record of a COM port's line over descriptors (endpoint_stream.h),
// and the pacing figures it is kept by.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/host/byte_queue.h"
#include "platform/host/charset_filter.h"
#include "platform/host/endpoint.h"
#include "platform/host/telnet_filter.h"

// A port not programmed yet is paced as at the fastest speed a PC port takes.
constexpr std::int32_t kStreamDefaultBps = 115200;
// Bits on the line per character: start, 8 data, stop.
constexpr int kStreamBitsPerChar = 10;
// How far pacing may fall behind the clock and catch up in a burst; covers
// the grain of the line's waits and a batch of held-back input (below).
constexpr std::int64_t kStreamPaceSlackNs = 6'000'000;
// While more input waits than this much line time carries, it is let
// through a whole piece of it at a time: a caller who floods wakes the
// door every few characters, as a UART's receive FIFO would, not for each.
constexpr int kStreamPaceBatchMs = 4;

// All zero until claimed (which sets the descriptors to -1), so the records
// of ports never used cost no memory.
struct StreamState {
    int readFd = 0;
    int writeFd = 0;
    bool ownsFds = false;      // close them at the end
    bool sockets = false;      // written with send(), so a closed peer raises no SIGPIPE
    bool pipeOut = false;      // the output is a pipe: its writes hold SIGPIPE back
    int savedFlags[2] = {};    // the descriptors' file flags as found
    EndpointOptions options;
    TelnetFilter telnet;
    Utf8Decoder utf8;
    ByteQueue in;              // decoded, for the UART
    ByteQueue out;             // the door's output encoded, for the descriptor
    ByteQueue replies;         // telnet's own answers, for the descriptor between the door's bytes
    bool outInEscape = false;  // the last byte written of 'out' began a doubled 0xFF
    bool peerGone = false;     // end of file, hang-up or error seen; whoever holds the line
    bool wantSend = false;     // as the last pollSet was asked
    bool heldByPace = false;   // the last receive gave nothing because of pacing
    bool dtrRaised = false;    // DTR was raised since the line opened
    std::int64_t charNs = 0;   // one character's time on the line
    std::int64_t nextInNs = 0;   // when the next received byte may reach the UART
    std::int64_t nextOutNs = 0;  // when the next byte may leave, when output is paced
    int port = 0;
    std::int64_t charsetDueNs = 0;  // when an automatic character set stops waiting for the terminal type
    std::int64_t sequenceDueNs = 0;  // when an open UTF-8 sequence of an any-in line passes as it stands
    bool terminalNotePending = false;  // the type came, its size may still come within that wait
    std::atomic<bool> open{false};
    std::atomic<bool> hangUpOnSignal{false};  // SIGHUP drops the carrier (stdio, fd)
    std::atomic<bool> hungUp{false};
    std::atomic<bool> stdio{false};
};
