/*
 * Turns clock dates and times into fixed-width texts, each field written as two digits by one
 * shared helper.
 */
#include "door/date_time.h"

namespace {

// The tens digit is also taken modulo 10, so a value above 99 keeps only its last two digits: 123
// gives "23".
template <int N>
void AppendTwoDigits(Text<N>& t, int n) {
    TextAppendChar(t, static_cast<char>('0' + n / 10 % 10));
    TextAppendChar(t, static_cast<char>('0' + n % 10));
}

}  // namespace

Text<10> DateText(const ClockDate& date) {
    Text<10> t;
    // The year 2024 goes out as 20, then 24.
    AppendTwoDigits(t, date.year / 100);
    AppendTwoDigits(t, date.year % 100);
    TextAppendChar(t, '-');
    AppendTwoDigits(t, date.month);
    TextAppendChar(t, '-');
    AppendTwoDigits(t, date.day);
    return t;
}

Text<8> ShortDateText(const ClockDate& date) {
    Text<8> t;
    AppendTwoDigits(t, date.month);
    TextAppendChar(t, '/');
    AppendTwoDigits(t, date.day);
    TextAppendChar(t, '/');
    AppendTwoDigits(t, date.year % 100);
    return t;
}

Text<8> TimeText(const ClockTime& time) {
    Text<8> t;
    AppendTwoDigits(t, time.hour);
    TextAppendChar(t, ':');
    AppendTwoDigits(t, time.minute);
    TextAppendChar(t, ':');
    AppendTwoDigits(t, time.second);
    return t;
}
