#include "comm/line_wait.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {
constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;
}  // namespace

long LineHundredths() {
    ClockTime t = ClockNow();
    return ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
}

long LineElapsed(long since) {
    long elapsed = LineHundredths() - since;
    return elapsed < 0 ? elapsed + kHundredthsPerDay : elapsed;
}

bool LineEjectKey() {
    bool eject = false;
    while (ConsoleKeyWaiting())
        if (ConsoleReadKey() == 0 && ConsoleKeyWaiting() && ConsoleReadKey() == kF10) eject = true;
    return eject;
}
