// The host console: the model the console rules write into, drawn on the
// sysop's terminal in batches, and the local keys read from the queue.
#pragma once

#include "platform/host/console_screen.h"

extern ConsoleModel gConsole;

// Blank screen in light grey on black, whole-screen window, cursor top-left,
// empty key queue.
void ConsoleModelReset();
// Draws what changed, at most once a frame (a change within a frame of the
// last drawing is held until the frame is up); called at each time-slice
// release and key wait.
void ConsoleHostFlush();
// Draws what changed at once, whatever the frame: before the door's end
// waits for its line, say.
void ConsoleHostDrawNow();
// One of the console's own waits: what changed drawn first, and the idle
// wait (as HostIdleWait) also ending when a held drawing is due, which the
// caller's next flush then sends.
bool ConsoleHostWait(int milliseconds);
