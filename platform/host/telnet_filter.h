// Enough telnet to put a standard client in character mode: the server
// echoes and suppresses go-ahead, asks the caller's terminal type and window
// size, every other option is refused, the
// negotiation never reaches the door, and the caller's Enter is one CR.
// Compression is never taken up: a caller who starts it is read on as plain
// telnet, and nothing is ever inflated.
#pragma once

#include <cstdint>

#include "platform/host/byte_queue.h"

struct telnet_t;

// Longest terminal type kept; a longer answer is cut.
constexpr int kTelnetTerminalMax = 40;
// What is kept of a subnegotiation: its first bytes, more than the terminal
// type and the window size need. The rest is read and dropped, however
// long, up to its IAC SE.
constexpr int kTelnetSubKept = 64;
// A subnegotiation whose IAC SE has not come this long after its IAC SB is
// abandoned: what came of it is dropped, and the caller's later bytes are
// read as typed again. A client sends a whole one at once; a stray IAC SB
// must not swallow the caller's keys for good.
constexpr std::int64_t kTelnetSubLongestMs = 1000;

// Where the caller's bytes are, as far as subnegotiations are concerned.
enum TelnetWire : std::uint8_t {
    kWireData,       // data or a command, through the library
    kWireIac,        // after an IAC, held until the next byte says what it is
    kWireOption,     // after IAC WILL/WONT/DO/DONT: the option byte
    kWireSubOption,  // after IAC SB: the option byte
    kWireSub,        // inside a subnegotiation
    kWireSubIac,     // inside a subnegotiation, after an IAC
};

struct TelnetFilter {
    telnet_t* telnet = nullptr;
    // The caller's terminal, as asked (TTYPE and NAWS): its type, empty when
    // refused; 'terminalAnswered' once it said either; 0 x 0 while no size came.
    char terminal[kTelnetTerminalMax + 1] = {};
    bool terminalAnswered = false;
    int width = 0;
    int height = 0;
    bool sizeAnswered = false;     // a window size came, or the caller refused to send one
    bool afterCr = false;          // the last data byte was CR: LF or NUL after it goes
    TelnetWire wire = kWireData;
    std::uint8_t subOption = 0;    // the open subnegotiation: its option, first bytes, start
    std::uint8_t sub[kTelnetSubKept] = {};
    int subCount = 0;
    std::int64_t subSinceMs = 0;
    bool compressing = false;      // the library began to decompress: it is made afresh
    std::uint8_t* data = nullptr;  // where the current input call puts its data
    int dataCount = 0;
    int dataRoom = 0;
    ByteQueue* reply = nullptr;    // where the protocol's own bytes go
};

// Starts the protocol and queues the offer (WILL ECHO, WILL SUPPRESS-GO-AHEAD)
// and the questions for the caller's terminal type and window size (DO
// TTYPE, DO NAWS) in 'reply'. Answers false when the protocol state cannot be made.
bool TelnetFilterStart(TelnetFilter& f, ByteQueue& reply);
// Decodes 'n' bytes from the caller, which came at 'nowMs' of a steady
// clock: their data goes to 'data', at most 'room' bytes (never more than
// 'n', so a room of 'n' loses nothing; what would pass the room is
// refused). A subnegotiation never reaches the data, whatever its length,
// unless it is abandoned (kTelnetSubLongestMs). Answers to the caller's
// negotiation go to 'reply', each whole or, when it lacks the room, not at
// all. Answers the data count.
int TelnetFilterInput(TelnetFilter& f, const std::uint8_t* in, int n, std::int64_t nowMs, std::uint8_t* data, int room,
                      ByteQueue& reply);
// Encodes door output for the caller (0xFF doubled) into 'out'. Answers
// false, writing nothing, when 'out' lacks room for twice 'n'.
bool TelnetFilterOutput(TelnetFilter& f, const std::uint8_t* in, int n, ByteQueue& out);
void TelnetFilterStop(TelnetFilter& f);
