// The program's arguments and its one way out.
#pragma once

#include <cstdint>

#include "base/text.h"

// Takes the arguments and starts the host services: settings (bad ones are
// reported before the screen opens), clock, heap, DOS answers, console.
void PlatformStart(int argc, char** argv);

// Arguments as the host split them, without the program name.
int ProgramArgCount();
// Argument 1 to ProgramArgCount(); empty text otherwise.
String ProgramArg(int index);

// With 'asked' true, a signal that would end the program (on Linux SIGTERM,
// SIGINT, SIGHUP without a caller on it, and the like) only asks it to end,
// so the door ends through its own way out on its main thread; a second such
// signal, or a door that has not ended 3 s after the first, ends it at once.
// Off at start: the signal ends the program straight away. DOS has no such
// signals.
void ProgramDeferEnd(bool asked);
// True once after a signal asked the program to end.
bool ProgramEndRequested();
// One line for whoever started the door (stderr where there is one), kept
// out of the sysop's screen while the door draws it.
void ProgramReport(const String& line);

// The host's number of this running program (Linux: its process id), 0 where
// the host has none (DOS).
std::uint32_t ProgramProcessId();
// True only when the host knows that the program of that number has ended
// (Linux: no such process); false when it runs or cannot be told (DOS, 0).
bool ProgramProcessGone(std::uint32_t id);

// Gives the serial port back, puts the terminal back and ends with exit code 0.
[[noreturn]] void ProgramExit();
