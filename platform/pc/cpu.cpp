// CLI/STI as one flag of the door's thread, not counted and not nested. A
// routine runs on that thread between its steps, so nothing else can run
// beside it and no lock keeps them apart.
#include "platform/pc/cpu.h"

#include <mutex>

#include "platform/host/idle.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/serial_chips.h"

std::atomic<int> gCpuInside{0};
std::atomic<bool> gCpuInterruptFlag{true};
std::atomic<bool> gCpuInRoutine{false};

namespace {

constexpr int kVectors = 256;

// nullptr stands for the default routine.
std::atomic<InterruptRoutine> gVectors[kVectors] = {};
// The vector being delivered; read only by the routine it runs.
int gCurrentVector = -1;
std::atomic<bool> gRunning{false};

}  // namespace

void CpuReset() {
    for (auto& v : gVectors) v.store(nullptr, std::memory_order_relaxed);
    gCpuInterruptFlag.store(true, std::memory_order_relaxed);
}


void CpuDefaultRoutine() {
    // As a PC's firmware does for an interrupt nobody claimed.
    bool slave = gCurrentVector >= kPicSlaveVectors && gCurrentVector < kPicSlaveVectors + 8;
    bool master = gCurrentVector >= kPicMasterVectors && gCurrentVector < kPicMasterVectors + 8;
    if (slave) PicWrite(kPicSlaveCommand, kPicEoi);
    if (master || slave) PicWrite(kPicMasterCommand, kPicEoi);
}

int CpuDeliver() {
    if (gCpuInRoutine.load(std::memory_order_relaxed)) return 0;  // never nested
    int ran = 0;
    // In stepped mode the routine runs holding the PC lock, as a test's
    // other thread may be the door meanwhile.
    bool stepped = !gRunning.load(std::memory_order_relaxed);
    std::unique_lock<std::mutex> hold;
    if (stepped && !tPcHeld) {
        hold = std::unique_lock<std::mutex>(PcLock());
        tPcHeld = true;
    }
    CpuEnter();
    while (gCpuInterruptFlag.load(std::memory_order_relaxed) && PicPendingHint()) {
        int vector = PicAcknowledge();
        if (vector < 0) break;
        InterruptRoutine r = GetVector(static_cast<std::uint8_t>(vector));
        gCurrentVector = vector;
        gCpuInRoutine.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        r();
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gCpuInRoutine.store(false, std::memory_order_relaxed);
        gCurrentVector = -1;
        ++ran;
    }
    CpuLeave();
    if (hold.owns_lock()) tPcHeld = false;
    hold = std::unique_lock<std::mutex>();
    // What a routine took in or made room for, the door may be waiting for.
    if (ran > 0) HostNoteActivity();
    return ran;
}

void CpuSetRunning(bool running) { gRunning.store(running); }


InterruptRoutine GetVector(std::uint8_t number) {
    InterruptRoutine r = gVectors[number].load(std::memory_order_acquire);
    return r != nullptr ? r : CpuDefaultRoutine;
}

void SetVector(std::uint8_t number, InterruptRoutine routine) {
    gVectors[number].store(routine == CpuDefaultRoutine ? nullptr : routine, std::memory_order_release);
}

// A driver disables interrupts to take or give a byte at its buffers: the
// door has work, and its next release does not sleep.
void DisableInterrupts() {
    gCpuInterruptFlag.store(false, std::memory_order_relaxed);
    HostNoteActivity();
    // Stepped mode: a routine a test's other thread delivers ends first.
    if (!gRunning.load(std::memory_order_relaxed)) {
        PcHold wait;
    }
}

void EnableInterrupts() {
    gCpuInterruptFlag.store(true, std::memory_order_relaxed);
    if (gRunning.load(std::memory_order_relaxed) && gCpuInside.load(std::memory_order_relaxed) == 0 &&
        PicPendingHint())
        CpuDeliver();
}

