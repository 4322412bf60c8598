#include "door/random_numbers.h"

#include "door/door_state.h"
#include "platform/clock.h"

namespace {

// The mixed form of seed 0.
constexpr std::uint32_t kSeedZeroState = 0x6C078965u;

std::uint32_t gState = 0;

// Spreads a seed's bits, so that near seeds start far apart; never 0, the one
// state xorshift cannot leave.
std::uint32_t Mixed(std::uint32_t seed) {
    seed ^= seed >> 16;
    seed *= 0x7FEB352Du;
    seed ^= seed >> 15;
    seed *= 0x846CA68Bu;
    seed ^= seed >> 16;
    return seed != 0 ? seed : kSeedZeroState;
}

}  // namespace

void RandomSeed(std::uint32_t seed) { gState = Mixed(seed); }

void RandomSeedFromClock() {
    ClockDate d = ClockToday();
    ClockTime t = ClockNow();
    std::uint32_t days = static_cast<std::uint32_t>(d.year) * 372u + d.month * 31u + d.day;
    std::uint32_t hundredths = ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
    RandomSeed(days * 8640000u + hundredths + Mixed(DoorState.Node));
}

std::uint32_t RandomNext() {
    if (gState == 0) gState = Mixed(0);
    gState ^= gState << 13;
    gState ^= gState >> 17;
    gState ^= gState << 5;
    return gState;
}

std::int32_t RandomBetween(std::int32_t low, std::int32_t high) {
    if (high <= low) return low;
    std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
    if (span == 0) return static_cast<std::int32_t>(RandomNext());  // the whole 32-bit range
    // Numbers above the last whole multiple of the span are drawn again, so
    // that no result comes up more often than another.
    std::uint32_t limit = 0xFFFFFFFFu - 0xFFFFFFFFu % span;
    std::uint32_t n = RandomNext();
    while (n - 1u >= limit) n = RandomNext();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + (n - 1u) % span);
}
