// The PC's I/O ports, its interrupt vectors and the processor's interrupt
// flag, as the serial drivers reach them.
#pragma once

#include <cstdint>

// An interrupt routine: entered with interrupts disabled; returning from it
// is the IRET.
using InterruptRoutine = void (*)();

std::uint8_t PortIn(std::uint16_t address);
void PortOut(std::uint16_t address, std::uint8_t value);

InterruptRoutine GetVector(std::uint8_t number);
void SetVector(std::uint8_t number, InterruptRoutine routine);

// CLI and STI: one flag, not counted and not nested.
void DisableInterrupts();
void EnableInterrupts();
