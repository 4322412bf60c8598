// The bus thread's wake: the event its sleep polls, and whether it sleeps,
// below the bus and the processor that both wake it.
#pragma once

// Makes the event, once; before the bus thread first sleeps.
void BusWakeStart();
// The descriptor the bus thread's sleep polls (-1 before BusWakeStart).
int BusWakeFd();
// The calling thread is the bus thread.
void BusWakeOnBusThread();
bool BusWakeIsBusThread();
// The bus thread announces its sleep (true) and its waking (false).
void BusWakeSleeping(bool sleeping);
// Wakes the bus thread whether it sleeps or not (to stop it).
void BusWakeAlways();
// Something the main line did may give the bus work (a byte to send, room
// for one, an interrupt to deliver): wakes the bus thread when it sleeps.
void BusKick();
