// PLATFORM FILE: the DOS platform's verbs on the real PC, each checked, one
// "name=0|1" line each into FILE: a routine on the timer-tick vector is
// entered through the interrupt entry and the vector given back; a pause
// lasts as long as the BIOS clock says; the heap gives and takes blocks; the
// start-up gave back what the program does not use; the build says it is the
// DOS build.
#include "base/helpers.h"
#include "dos/dos_output.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

constexpr std::uint8_t kTimerTick = 0x1C;
constexpr std::uint16_t kBiosData = 0x40, kTickOffset = 0x6C;
constexpr std::uint16_t kTicksToCount = 5;
constexpr std::uint16_t kTicksAtMost = 40;

volatile std::uint16_t gTicks = 0;

void CountTick() { gTicks = static_cast<std::uint16_t>(gTicks + 1); }

std::uint16_t BiosTicks() { return FarReadWord(kBiosData, kTickOffset); }

int gOut = -1;

void Report(const char* name, bool passed) { OutputLine(gOut, TextJoin(name, passed ? "=1" : "=0")); }

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    gOut = OutputCreate(argv[1]);
    if (gOut < 0) return 1;

    InterruptRoutine before = GetVector(kTimerTick);
    SetVector(kTimerTick, CountTick);
    Report("vector-reads-back", GetVector(kTimerTick) == CountTick);
    std::uint16_t start = BiosTicks();
    while (gTicks < kTicksToCount && static_cast<std::uint16_t>(BiosTicks() - start) < kTicksAtMost) {
    }
    Report("routine-entered", gTicks >= kTicksToCount);
    SetVector(kTimerTick, before);
    std::uint16_t counted = gTicks;
    start = BiosTicks();
    while (static_cast<std::uint16_t>(BiosTicks() - start) < 3) {
    }
    Report("vector-given-back", GetVector(kTimerTick) == before && gTicks == counted);

    start = BiosTicks();
    Pause(550);
    auto paused = static_cast<std::uint16_t>(BiosTicks() - start);
    Report("pause-half-a-second", paused >= 9 && paused <= 12);

    std::size_t largest = HeapMaxAvail();
    void* a = HeapAlloc(1000);
    void* b = HeapAlloc(largest);
    Report("heap-gives-and-refuses", a != nullptr && b == nullptr && HeapMaxAvail() < largest);
    HeapFree(a);
    Report("heap-takes-back", HeapMaxAvail() == largest && largest > 30000);

    ClockTime t = ClockNow();
    Report("clock-in-range", t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100);
    // The start-up kept the PSP and a whole data segment and gave the rest of
    // its block back: the block's header, the paragraph below the PSP, says
    // how many paragraphs it holds.
    std::uint16_t kept = FarReadWord(static_cast<std::uint16_t>(DosPspSegment - 1), 3);
    Report("block-given-back", kept == static_cast<std::uint16_t>(DosDataSegment() - DosPspSegment + 0x1000));
    // What a door's code asks to know it is the DOS build.
#if defined(DOORKIT_DOS) && DOORKIT_DOS == 1
    Report("dos-build-defined", true);
#else
    Report("dos-build-defined", false);
#endif
    OutputClose(gOut);
    return 0;
}
