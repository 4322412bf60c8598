// Enough telnet to put a standard client in character mode: the server
// echoes and suppresses go-ahead, asks the caller's terminal type and window
// size, every other option is refused, the
// negotiation never reaches the door, and the caller's Enter is one CR.
#pragma once

#include <cstdint>

#include "platform/host/byte_queue.h"

struct telnet_t;

// Longest terminal type kept; a longer answer is cut.
constexpr int kTelnetTerminalMax = 40;

struct TelnetFilter {
    telnet_t* telnet = nullptr;
    // The caller's terminal, as asked (TTYPE and NAWS): its type, empty when
    // refused; 'terminalAnswered' once it said either; 0 x 0 while no size came.
    char terminal[kTelnetTerminalMax + 1] = {};
    bool terminalAnswered = false;
    int width = 0;
    int height = 0;
    bool afterCr = false;          // the last data byte was CR: LF or NUL after it goes
    std::uint8_t* data = nullptr;  // where the current input call puts its data
    int dataCount = 0;
    ByteQueue* reply = nullptr;    // where the protocol's own bytes go
};

// Starts the protocol and queues the offer (WILL ECHO, WILL SUPPRESS-GO-AHEAD)
// and the questions for the caller's terminal type and window size (DO
// TTYPE, DO NAWS) in 'reply'. Answers false when the protocol state cannot be made.
bool TelnetFilterStart(TelnetFilter& f, ByteQueue& reply);
// Decodes 'n' bytes from the caller: their data (at most 'n' bytes) goes to
// 'data', answers to the caller's negotiation to 'reply'. Answers the data count.
int TelnetFilterInput(TelnetFilter& f, const std::uint8_t* in, int n, std::uint8_t* data, ByteQueue& reply);
// Encodes door output for the caller (0xFF doubled) into 'out', which must
// have room for twice 'n'.
void TelnetFilterOutput(TelnetFilter& f, const std::uint8_t* in, int n, ByteQueue& out);
void TelnetFilterStop(TelnetFilter& f);
