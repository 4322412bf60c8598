// The time-of-day clock.
#pragma once

#include <cstdint>

struct ClockTime {
    std::uint8_t hour = 0;        // 0-23
    std::uint8_t minute = 0;      // 0-59
    std::uint8_t second = 0;      // 0-59
    std::uint8_t hundredths = 0;  // 0-99
};

ClockTime ClockNow();
