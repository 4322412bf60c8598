// Every way the door ends. Each shows its words, then leaves through DoorEnd
// (the help screen straight through ProgramExit); the exit code is always 0.
#pragma once

// The carrier-lost exit: a message on the local console only, the stores freed.
[[noreturn]] void CarrierLost();
// The idle-limit exit.
[[noreturn]] void IdleTimeout();
// The sysop's eject key.
[[noreturn]] void SysopEject();
// The caller's time is used up.
[[noreturn]] void TimeLimitExceeded();
// The help screen on the local console, then the end of the program.
[[noreturn]] void ShowCommandHelp();
// The one way out every exit of a running door takes.
[[noreturn]] void DoorEnd();
