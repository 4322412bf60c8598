// Software interrupts to DOS and the multitasker hosts.
#pragma once

#include <cstdint>

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

constexpr std::uint8_t HighByte(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
constexpr std::uint8_t LowByte(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }

// Runs software interrupt 'vector' with the registers given; they hold the
// answer afterwards.
void SoftwareInterrupt(std::uint8_t vector, Registers& regs);
