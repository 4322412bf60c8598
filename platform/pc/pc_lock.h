// The chips belong to the door's thread, the PC's only processor, and no
// lock guards their registers. Stepped tests that reach into the chips'
// line side by hand hold this one, which nothing else takes.
#pragma once

#include <mutex>

std::mutex& PcLock();

// Holds PcLock() for its scope.
struct PcHold {
    PcHold() { PcLock().lock(); }
    ~PcHold() { PcLock().unlock(); }
    PcHold(const PcHold&) = delete;
    PcHold& operator=(const PcHold&) = delete;
};
