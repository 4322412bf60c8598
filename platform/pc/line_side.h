// Who is on a COM port's chip side, and the parts of a meeting between the
// chip side and its line buffers.
#pragma once

#include <cstdint>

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

// The parts of a meeting of a chip side with its buffers (BusServe).
constexpr int kServeSend = 1;
constexpr int kServeReceive = 2;
constexpr int kServeControl = 4;
constexpr int kServeLines = 8;
constexpr int kServeAll = kServeSend | kServeReceive | kServeControl | kServeLines;
