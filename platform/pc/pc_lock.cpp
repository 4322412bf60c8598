/*
 * Backs PcHold with one process-wide mutex.
 */
#include "platform/pc/pc_lock.h"

// Per thread, so other threads still lock.
thread_local bool tPcHeld = false;

std::mutex& PcLock() {
    static std::mutex lock;
    return lock;
}
