// The one lock of the emulated PC's chips: every register access and every
// line-side transfer holds it, so the chips are always seen whole.
#pragma once

#include <mutex>

std::mutex& PcLock();

// Each thread holds the PC's locks for a few register accesses at a time,
// so a short spin before blocking saves a futex sleep and wake per byte.
constexpr int kPcLockSpins = 200;

inline void PcLockTake(std::mutex& lock) {
    for (int i = 0; i < kPcLockSpins; ++i) {
        if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    lock.lock();
}

// Whether this thread holds the PC lock through a PcHold.
extern thread_local bool tPcHeld;

// Holds the PC lock for its scope; inside a scope that already holds it on
// this thread (an interrupt routine runs holding it) it does nothing.
struct PcHold {
    bool owns = false;
    PcHold() {
        if (tPcHeld) return;
        PcLockTake(PcLock());
        tPcHeld = owns = true;
    }
    ~PcHold() {
        if (!owns) return;
        tPcHeld = false;
        PcLock().unlock();
    }
    PcHold(const PcHold&) = delete;
    PcHold& operator=(const PcHold&) = delete;
};
