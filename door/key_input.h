// Keys from the caller and the local keyboard, with the sysop's keys and the
// idle limit.
#pragma once

#include <cstdint>

// A key is waiting on either side; RemoteKey tells which.
bool KeyWaiting();
// The door's own idle limit: a key wait ends the door after 'seconds'
// without a key; 0 is none, and below 0 (as at start) the kit's own, about
// four minutes. The caller's time ends a wait all the same.
void DoorSetIdleLimit(std::int32_t seconds);
// One key, never 0; serves the sysop keys and the idle limit while it waits.
std::uint8_t GetKey();
