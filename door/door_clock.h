// The door clock, the caller's remaining time and the sysop's status line.
#pragma once

#include <cstdint>

struct Elapsed {
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
};

// Whole hours, minutes and seconds from the start time of day to a time of
// day, across one midnight at most.
Elapsed ElapsedTime(std::int32_t hour, std::int32_t minute, std::int32_t second,
                    std::int32_t startHour, std::int32_t startMinute, std::int32_t startSecond);
// The caller's remaining whole minutes; gives up a time slice.
std::int32_t MinutesRemaining();
// The caller's seconds left; gives up a time slice.
std::int32_t SecondsRemaining();
// The door clock's seconds since the door started.
std::int32_t DoorSecondsElapsed();
// Holds the caller's time left to at most 'minutes' from now (the door's own
// rule, a per-day limit kept in its files, say); a caller with less keeps
// what the BBS gave. The sysop's F7 and F8 still add and take.
void DoorSetTimeLimit(std::int32_t minutes);
// Redraws row 25 and ends the door when the time is used up.
void UpdateStatusLine();
// While the door waits for a key: the countdown of UpdateStatusLine redrawn
// and its time-limit test, words and exit, once the countdown has moved on
// from the one shown (a new second of the clock; nothing before the first
// UpdateStatusLine).
void UpdateStatusLineWhenDue();
// Forgets the countdown shown, as at the start of a run.
void StatusLineForget();
