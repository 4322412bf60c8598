// Test and start-up control of the clock.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// Makes the clock run 'rate' times faster than real time from now on.
void ClockSetRate(double rate);
// How many times faster than real time the clock runs.
double ClockRate();
// Holds the clock at 'time' until stepped or released.
void ClockFix(ClockTime time);
// Moves a fixed clock on by 'hundredths' (across midnight too).
void ClockStep(long hundredths);
// Holds the date at 'date' until released.
void ClockFixDate(ClockDate date);
// Lets the clock and the date run again from real time.
void ClockRelease();
// The DOORKIT_CLOCK_RATE setting is read and applied.
void ClockStart();
// A monotonic clock in milliseconds, for the key decoder's delays and the
// idle wait; real time, whatever the door clock's rate.
std::int64_t ClockSteadyMs();
// The same in nanoseconds, for the pacing of the lines.
std::int64_t ClockSteadyNs();

// A look at the lines reads the clock once, at its first ask, and all it
// does (the endpoints' pacing, their deadlines) takes that reading: a flood
// costs one reading a look, not one a byte. Looks nest; the time is the
// calling thread's, as only one thread moves the lines at a time.
void ClockLookBegin();
void ClockLookEnd();
// The time of the look under way, or the clock itself outside one.
std::int64_t ClockLookNs();
