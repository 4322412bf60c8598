// The time of day and the date from DOS, and pauses through the BIOS wait.
#include "platform/clock.h"
#include "platform/console.h"

#include "platform/dos.h"
#include "platform/dos/dos_call.h"

namespace {

// The BIOS tick count at 0040:006Ch, 18.2 ticks a second, for a BIOS
// without the wait service.
constexpr std::uint16_t kBiosData = 0x40;
constexpr std::uint16_t kTickOffset = 0x6C;
constexpr std::uint32_t kMillisecondsPerTick = 55;

}  // namespace

ClockTime ClockNow() {
    DosRegs r = DosInterrupt(0x21, 0x2C00);
    ClockTime t;
    t.hour = HighByte(r.cx);
    t.minute = LowByte(r.cx);
    t.second = HighByte(r.dx);
    t.hundredths = LowByte(r.dx);
    return t;
}

ClockDate ClockToday() {
    DosRegs r = DosInterrupt(0x21, 0x2A00);
    ClockDate d;
    d.year = r.cx;
    d.month = HighByte(r.dx);
    d.day = LowByte(r.dx);
    d.weekday = LowByte(r.ax);
    return d;
}

void Pause(int milliseconds) {
    if (milliseconds <= 0) return;
    std::uint32_t micro = static_cast<std::uint32_t>(milliseconds) * 1000;
    DosRegs r = DosInterrupt(0x15, 0x8600, 0, static_cast<std::uint16_t>(micro >> 16), static_cast<std::uint16_t>(micro));
    if ((r.flags & kCarryFlag) == 0) return;
    std::uint32_t ticks = (static_cast<std::uint32_t>(milliseconds) + kMillisecondsPerTick - 1) / kMillisecondsPerTick;
    std::uint16_t start = FarReadWord(kBiosData, kTickOffset);
    while (static_cast<std::uint16_t>(FarReadWord(kBiosData, kTickOffset) - start) < ticks) {
    }
}
