/*
 * Tells the time of day and the date, from the local system time or from values held fixed, and
 * gives steady readings for waits and pacing. A fixed time comes before the rate; with a rate
 * other than 1.0 the time is scaled steady time counted from the base that ClockSetRate stored.
 * Between ClockLookBegin and ClockLookEnd, a thread's calls to ClockLookNs share one reading.
 */
#include "platform/host/clock.h"
#include "platform/host/settings.h"

#include <chrono>
#include <ctime>

namespace {

constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;

bool gFixed = false;
bool gDateFixed = false;
ClockDate gFixedDate;
long gFixedHundredths = 0;  // time of day while fixed
double gRate = 1.0;
std::chrono::steady_clock::time_point gRateStart;
long gRateStartOfDay = 0;   // time of day, in hundredths, when the rate took hold

long RealTimeOfDay() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The local time changes only from one second to the next: a door that
    // reads the clock in a loop converts it once a second.
    static thread_local std::time_t lastSecond = -1;
    static thread_local long lastSecondOfDay = 0;
    if (t != lastSecond) {
        std::tm local{};
        localtime_r(&t, &local);
        lastSecondOfDay = (local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec;
        lastSecond = t;
    }
    // The hundredths are cut, not rounded: 12345 ms leaves 345, which gives 34.
    long cs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
    return lastSecondOfDay * 100 + cs;
}

ClockTime FromHundredths(long h) {
    h %= kHundredthsPerDay;
    // The remainder of a negative number is negative: -1 becomes 8639999, which is 23:59:59.99.
    if (h < 0) h += kHundredthsPerDay;
    ClockTime t;
    t.hundredths = static_cast<std::uint8_t>(h % 100);
    h /= 100;
    t.second = static_cast<std::uint8_t>(h % 60);
    h /= 60;
    t.minute = static_cast<std::uint8_t>(h % 60);
    t.hour = static_cast<std::uint8_t>(h / 60);
    return t;
}

}  // namespace

void ClockSetRate(double rate) {
    gRate = rate;
    gRateStart = std::chrono::steady_clock::now();
    // Each change of rate starts again from the real time of day, dropping any lead the old rate
    // had built up.
    gRateStartOfDay = RealTimeOfDay();
}

double ClockRate() { return gRate; }

void ClockStart() { ClockSetRate(SettingRate("CLOCK_RATE", 100000.0, 1.0)); }

void ClockFix(ClockTime time) {
    gFixed = true;
    gFixedHundredths = ((time.hour * 60L + time.minute) * 60 + time.second) * 100 + time.hundredths;
}

// A step back may leave a negative value here; FromHundredths brings it into the day when it is
// read.
void ClockStep(long hundredths) { gFixedHundredths = (gFixedHundredths + hundredths) % kHundredthsPerDay; }

void ClockFixDate(ClockDate date) {
    gDateFixed = true;
    gFixedDate = date;
}

void ClockRelease() {
    // The rate and its base stay, so a scaled clock reads as if it had never been held.
    gFixed = false;
    gDateFixed = false;
}

ClockDate ClockToday() {
    if (gDateFixed) return gFixedDate;
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    ClockDate d;
    // The C library counts years from 1900 and months from 0; its weekday 0 is Sunday.
    d.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    d.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    d.day = static_cast<std::uint8_t>(local.tm_mday);
    d.weekday = static_cast<std::uint8_t>(local.tm_wday);
    return d;
}

ClockTime ClockNow() {
    if (gFixed) return FromHundredths(gFixedHundredths);
    if (gRate == 1.0) return FromHundredths(RealTimeOfDay());
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - gRateStart).count();
    // At rate 60, two real seconds add 2 * 60 * 100 = 12000 hundredths, or two minutes; passing
    // midnight wraps in FromHundredths.
    return FromHundredths(gRateStartOfDay + static_cast<long>(elapsed * gRate * 100.0));
}

std::int64_t ClockSteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t ClockSteadyNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

namespace {

// The reading is made at the look's first ask: a look that asks nothing
// reads no clock.
thread_local int tLookDepth = 0;
// Negative means that no reading has been made in this look.
thread_local std::int64_t tLookNs = -1;

}  // namespace

void ClockLookBegin() {
    // Only the outermost look drops the old reading; nested ones keep sharing it.
    if (tLookDepth++ == 0) tLookNs = -1;
}

void ClockLookEnd() {
    // An end without a begin is ignored, so the depth cannot go below 0.
    if (tLookDepth > 0) --tLookDepth;
}

std::int64_t ClockLookNs() {
    if (tLookDepth == 0) return ClockSteadyNs();
    if (tLookNs < 0) tLookNs = ClockSteadyNs();
    return tLookNs;
}
