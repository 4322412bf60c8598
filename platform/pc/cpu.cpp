// CLI/STI as one flag, not counted and not nested, and delivery that never
// overlaps a stretch with interrupts disabled: a routine runs holding the
// routine lock, and DisableInterrupts clears the flag and then takes that
// lock once, so it returns only when no routine is running.
#include "platform/pc/cpu.h"

#include <atomic>
#include <mutex>

#include "platform/pc/bus_wake.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"

namespace {

constexpr int kVectors = 256;

std::atomic<bool> gInterruptFlag{true};
std::mutex gRoutineLock;
// nullptr stands for the default routine.
std::atomic<InterruptRoutine> gVectors[kVectors] = {};
// The vector being delivered; read only by the routine it runs.
int gCurrentVector = -1;
thread_local bool tInRoutine = false;

struct RoutineHold {
    RoutineHold() { PcLockTake(gRoutineLock); }
    ~RoutineHold() { gRoutineLock.unlock(); }
    RoutineHold(const RoutineHold&) = delete;
    RoutineHold& operator=(const RoutineHold&) = delete;
};

}  // namespace

void CpuReset() {
    for (auto& v : gVectors) v.store(nullptr, std::memory_order_relaxed);
    gInterruptFlag.store(true);
}

bool CpuInterruptsEnabled() { return gInterruptFlag.load(); }

void CpuDefaultRoutine() {
    // As a PC's firmware does for an interrupt nobody claimed.
    if (gCurrentVector >= 0x70 && gCurrentVector <= 0x77) PortOut(0xA0, 0x20);
    if ((gCurrentVector >= 0x08 && gCurrentVector <= 0x0F) || (gCurrentVector >= 0x70 && gCurrentVector <= 0x77))
        PortOut(0x20, 0x20);
}

int CpuDeliver() {
    if (tInRoutine) return 0;  // never nested
    int ran = 0;
    while (PicPendingHint()) {
        RoutineHold routine;
        if (!gInterruptFlag.load()) break;
        // The routine runs holding the chips' lock as well: its register
        // accesses then cost no lock each, and nobody else could use the
        // chips in between for longer than an access anyway.
        PcHold chips;
        int vector = PicAcknowledge();
        if (vector < 0) break;
        InterruptRoutine r = GetVector(static_cast<std::uint8_t>(vector));
        gCurrentVector = vector;
        tInRoutine = true;
        r();
        tInRoutine = false;
        gCurrentVector = -1;
        ++ran;
    }
    return ran;
}

InterruptRoutine GetVector(std::uint8_t number) {
    InterruptRoutine r = gVectors[number].load(std::memory_order_acquire);
    return r != nullptr ? r : CpuDefaultRoutine;
}

void SetVector(std::uint8_t number, InterruptRoutine routine) {
    gVectors[number].store(routine == CpuDefaultRoutine ? nullptr : routine, std::memory_order_release);
}

void DisableInterrupts() {
    gInterruptFlag.store(false);
    if (tInRoutine) return;  // the routine itself runs with them off already
    RoutineHold wait;
}

void EnableInterrupts() {
    gInterruptFlag.store(true);
    if (!tInRoutine) BusKick();
}
