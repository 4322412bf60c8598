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

// The door is about to use COM 'port' (1 to 4), through its own driver on
// IRQ line 'irq' or through the FOSSIL driver: a platform that can tell the
// line will not work says why in one line to whoever started the door.
void PortLineCheck(std::uint8_t port, std::uint8_t irq, bool fossil);
