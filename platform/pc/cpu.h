// The emulated processor's interrupt side: the interrupt flag, the vector
// table, and delivery of the controllers' requests to the routines.
#pragma once

#include <cstdint>

#include "platform/ports.h"

// Power-on: interrupts enabled, every vector the default routine.
void CpuReset();
// Delivers the requests the controllers hold, one routine after another,
// while the interrupt flag is set; answers how many routines ran. The bus
// thread calls it; stepped tests call it by hand.
int CpuDeliver();
bool CpuInterruptsEnabled();
// The routine an untouched vector holds: it acknowledges the controller
// the vector belongs to.
void CpuDefaultRoutine();
