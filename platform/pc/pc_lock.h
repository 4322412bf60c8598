// While the line thread runs, the chips belong to the door's thread, the
// PC's only processor, and no lock guards their registers. In stepped mode
// a test may run its door on one thread and step the line on another: then
// every register access, every stepped change and every delivery holds
// this lock, so the chips are always seen whole.
#pragma once

#include <mutex>

std::mutex& PcLock();

// Whether this thread holds the PC lock through a PcHold.
extern thread_local bool tPcHeld;

// Holds the PC lock for its scope; inside a scope that already holds it on
// this thread (a routine delivered in stepped mode) it does nothing.
struct PcHold {
    bool owns = false;
    PcHold() {
        if (tPcHeld) return;
        PcLock().lock();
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
