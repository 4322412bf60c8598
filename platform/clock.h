// The time-of-day clock and the calendar.
#pragma once

#include <cstdint>

struct ClockTime {
    std::uint8_t hour = 0;        // 0-23
    std::uint8_t minute = 0;      // 0-59
    std::uint8_t second = 0;      // 0-59
    std::uint8_t hundredths = 0;  // 0-99
};

ClockTime ClockNow();

struct ClockDate {
    std::uint16_t year = 1980;  // four digits
    std::uint8_t month = 1;     // 1-12
    std::uint8_t day = 1;       // 1-31
    std::uint8_t weekday = 2;   // 0 Sunday to 6 Saturday
};

// Today's date.
ClockDate ClockToday();
