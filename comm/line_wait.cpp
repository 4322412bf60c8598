/*
 * Keeps typed keys from being lost while a wait searches the console for F10. LineEjectKey empties
 * the console into a small ring, and LineKeyWaiting and LineReadKey serve that ring before the
 * console, so typing order holds. The clock functions are separate and work in hundredths since
 * midnight.
 */
#include "comm/line_wait.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {
constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;

// Keys taken off the keyboard while a held line was searched for F10. A key
// beyond the room is dropped, as a full keyboard buffer drops it.
constexpr std::uint8_t kKeptRoom = 64;
std::uint8_t gKept[kKeptRoom];
std::uint8_t gKeptHead = 0, gKeptCount = 0;

void Keep(std::uint8_t key) {
    if (gKeptCount == kKeptRoom) return;
    gKept[(gKeptHead + gKeptCount) % kKeptRoom] = key;
    ++gKeptCount;
}
}  // namespace

long LineHundredths() {
    ClockTime t = ClockNow();
    return ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
}

// Holds for spans under a day: from 8639900 to 100 the difference is -8639800, and adding 8640000
// gives 200.
long LineElapsed(long since) {
    long elapsed = LineHundredths() - since;
    return elapsed < 0 ? elapsed + kHundredthsPerDay : elapsed;
}

bool LineEjectKey() {
    bool eject = false;
    while (ConsoleKeyWaiting()) {
        std::uint8_t key = ConsoleReadKey();
        if (key != 0) {
            Keep(key);
            continue;
        }
        std::uint8_t scan = ConsoleKeyWaiting() ? ConsoleReadKey() : 0;
        if (scan == kF10) {
            eject = true;
        } else if (gKeptCount + 2 <= kKeptRoom) {
            // Both halves or neither: a lone 0 would make the next key read as a scan code.
            Keep(0);
            Keep(scan);
        }
    }
    return eject;
}

bool LineKeyWaiting() { return gKeptCount > 0 || ConsoleKeyWaiting(); }

std::uint8_t LineReadKey() {
    if (gKeptCount == 0) return ConsoleReadKey();
    std::uint8_t key = gKept[gKeptHead];
    gKeptHead = static_cast<std::uint8_t>((gKeptHead + 1) % kKeptRoom);
    --gKeptCount;
    return key;
}

void LineKeysReset() { gKeptHead = gKeptCount = 0; }
