// The serial service on interrupt 14h, as a resident FOSSIL driver answers it.
#pragma once

#include <cstdint>

struct SerialRegisters {
    std::uint16_t ax = 0;  // AH function, AL argument
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;  // port, 0 = COM1
    // ES:DI, the first byte of a block the call reads.
    const std::uint8_t* esDi = nullptr;
};

// Issues interrupt 14h with these registers and answers AX.
std::uint16_t SerialServiceCall(const SerialRegisters& regs);
