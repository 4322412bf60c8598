// The serial service on interrupt 14h, as a resident FOSSIL driver answers it.
#pragma once

#include <cstdint>

// What the kit's own binding hands over.
struct SerialRegisters {
    std::uint16_t ax = 0;  // AH function, AL argument
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;  // port, 0 = COM1
    // ES:DI, the first byte of a block the call reads.
    const std::uint8_t* esDi = nullptr;
};

// Every register a FOSSIL program may hand over or be answered in.
struct SerialCallRegisters {
    std::uint16_t ax = 0;  // AH function, AL argument
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;  // port, 0 = COM1
    // ES:DI, the first byte of a block the call reads (19h).
    const std::uint8_t* esDi = nullptr;
    // ES:DI, where a call that answers bytes puts them (18h, 1Bh).
    std::uint8_t* into = nullptr;
    // ES:DX of function 16h: a routine for the timer tick, which runs with
    // interrupts off and must be short.
    void (*tick)() = nullptr;
};

// Issues interrupt 14h with these registers and answers AX.
std::uint16_t SerialServiceCall(const SerialRegisters& regs);
// The same call with every register, its answer in AX, BX, CX and DX of
// 'regs'.
void SerialServiceExchange(SerialCallRegisters& regs);
