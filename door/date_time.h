// Today's date and the time of day as texts, for screens and logs.
#pragma once

#include "base/text.h"
#include "platform/clock.h"

// "YYYY-MM-DD".
Text<10> DateText(const ClockDate& date);
// "MM/DD/YY", as BBS lists show a date.
Text<8> ShortDateText(const ClockDate& date);
// "HH:MM:SS", 24 hours.
Text<8> TimeText(const ClockTime& time);
