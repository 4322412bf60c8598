// PC key codes: the characters with a meaning of their own, and the scan
// codes that follow a 0 for a key without a character.
#pragma once

#include <cstdint>

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
// Also the first character of every ANSI control sequence.
constexpr std::uint8_t kEsc = 27;

enum ScanCodes : std::uint8_t {
    kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F,
    kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44,
    kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
    kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53,
};
