// Keys from the caller and the local keyboard, with the sysop's keys and the
// idle limit.
#pragma once

#include <cstdint>

// A key is waiting on either side; RemoteKey tells which.
bool KeyWaiting();
// One key, never 0; serves the sysop keys and the idle limit while it waits.
std::uint8_t GetKey();
