// The sysop's keys: raw bytes read from the terminal (or, headless, a pipe
// or a file), decoded into PC keys on the console's key queue.
#pragma once

#include <cstdint>

// The terminal the screen is drawn on is where the keys come from.
void TerminalReadKeysFromScreen();
// The console stays headless: keys come from stdin when it is a pipe, a
// regular file or a terminal (which is then read raw and put back at exit).
void TerminalStartHeadless();
// Reads local keys from 'fd' while no terminal is open, when it is a pipe
// or a regular file; -1 (or any other kind of descriptor) reads none.
void TerminalReadInputFrom(int fd);
// The descriptor local keys arrive on, -1 for none.
int TerminalInputFd();
// Reads what the input descriptor holds, without waiting, and decodes it
// into the key queue; takes the terminal back first after a stop or a new
// size.
void TerminalTakeInput();
// Bytes as a terminal would send them, decoded like terminal input (tests).
void ConsoleInjectInput(const char* bytes, int count);
// The idle wait also ends at 'dueMs' (on ClockSteadyMs; -1: not), when a
// drawing held for its frame is due. Only the console's own waits ask for
// it, as only they draw when they wake; the line's short waits do not.
void TerminalWakeForDrawing(std::int64_t dueMs);
// Milliseconds until a pending lone ESC must be taken as the Esc key; -1 when
// nothing is pending.
int TerminalEscapeDelayMs();
// The local key source has ended for good (its end of file, a hang-up, or
// none at all at start) and no half-read key is pending.
bool TerminalKeysEnded();
// TerminalRestore, then the descriptors closed; safe to call twice.
void TerminalClose();
