// The program's arguments and its one way out.
#pragma once

#include "base/text.h"

// Takes the arguments and starts the host services: settings (bad ones are
// reported before the screen opens), clock, heap, DOS answers, console.
void PlatformStart(int argc, char** argv);

// Arguments as the host split them, without the program name.
int ProgramArgCount();
// Argument 1 to ProgramArgCount(); empty text otherwise.
String ProgramArg(int index);

// One line for whoever started the door (stderr where there is one), kept
// out of the sysop's screen while the door draws it.
void ProgramReport(const String& line);

// Gives the serial port back, puts the terminal back and ends with exit code 0.
[[noreturn]] void ProgramExit();
