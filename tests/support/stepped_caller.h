// A caller on COM1 for unit tests that run no bus thread: the FOSSIL driver
// over a memory endpoint, its line moved by hand when the test looks at
// what the caller was sent.
#pragma once

#include <string>

// Puts a caller on the line: the door leaves local mode.
void SteppedCallerOn();
// Every byte the caller was sent since the last look.
std::string SteppedCallerTake();
// The emulated PC back at power-on, the door local again.
void SteppedCallerOff();
