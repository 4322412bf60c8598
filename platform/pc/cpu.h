// The emulated processor: the interrupt flag, the vector table, and
// delivery of the controllers' requests to the routines. The door's thread
// is the PC's only processor: a request is taken between the door's steps,
// at a port access with interrupts enabled, at STI, at a software
// interrupt and in the idle wait; a door that computes without reaching
// the PC is interrupted by the bus's interrupt tick (bus.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ports.h"

// Power-on: interrupts enabled, every vector the default routine.
void CpuReset();
// Delivers the requests the controllers hold, one routine after another,
// while the interrupt flag is set; answers how many routines ran. Stepped
// tests call it by hand.
int CpuDeliver();
extern std::atomic<bool> gCpuInterruptFlag;
inline bool CpuInterruptsEnabled() { return gCpuInterruptFlag.load(std::memory_order_relaxed); }
// The routine an untouched vector holds: it acknowledges the controller
// the vector belongs to.
void CpuDefaultRoutine();

// While the line thread runs, STI delivers what is pending at once (in
// stepped mode a test delivers by hand).
void CpuSetRunning(bool running);
// A routine is running now.
extern std::atomic<bool> gCpuInRoutine;
inline bool CpuInRoutine() { return gCpuInRoutine.load(std::memory_order_relaxed); }

// The door's thread is inside the PC (a port access, a FOSSIL call): the
// interrupt signal's handler leaves the chips alone until it leaves. Depth
// counted; one thread only, so plain loads and stores, kept in order
// against the handler.
extern std::atomic<int> gCpuInside;
inline void CpuEnter() {
    gCpuInside.store(gCpuInside.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
inline void CpuLeave() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gCpuInside.store(gCpuInside.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

