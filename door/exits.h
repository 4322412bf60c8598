// Every way the door ends; the carrier-lost exit and DoorEnd itself are in
// door_end.h, which the output path reaches too. Each shows its words, then
// leaves through DoorEnd (the help screen straight through ProgramExit); the
// exit code is always 0.
#pragma once

#include "door/door_end.h"

// The idle-limit exit.
[[noreturn]] void IdleTimeout();
// The sysop's eject key.
[[noreturn]] void SysopEject();
// The caller's time is used up.
[[noreturn]] void TimeLimitExceeded();
// The help screen on the local console, then the end of the program.
[[noreturn]] void ShowCommandHelp();
