// The sysop's real terminal: drawing the console model with ncursesw and
// turning terminal input into PC keys.
#pragma once

#include "platform/host/console_host.h"

// Takes over the terminal on stdin/stdout; false when there is none to take.
bool TerminalOpen();
// The console stays headless: keys come from stdin when it is a pipe or a
// regular file, and SIGINT, SIGTERM and SIGHUP still end the door with 0.
void TerminalStartHeadless();
// Reads local keys from 'fd' while no terminal is open, when it is a pipe
// or a regular file; -1 (or any other kind of descriptor) reads none.
void TerminalReadInputFrom(int fd);
// Draws the cells that changed since the last drawing, in one write.
void TerminalDraw(const ConsoleModel& model);
void TerminalBell();
// Puts the terminal back as it was; safe to call twice. (Signals put it back
// by a way of their own that is safe in a handler.)
void TerminalClose();
// The descriptor local keys arrive on, -1 for none.
int TerminalInputFd();
// Reads what the input descriptor holds, without waiting, and decodes it
// into the key queue.
void TerminalTakeInput();
// Milliseconds until a pending lone ESC must be taken as the Esc key; -1 when
// nothing is pending.
int TerminalEscapeDelayMs();
