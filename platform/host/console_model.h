// The host console: the model the console rules write into, drawn on the
// sysop's terminal in batches, and the local keys read from the queue.
#pragma once

#include "platform/host/console_screen.h"

extern ConsoleModel gConsole;

// Blank screen in light grey on black, whole-screen window, cursor top-left,
// empty key queue.
void ConsoleModelReset();
// Draws what changed; called at each time-slice release and key wait.
void ConsoleHostFlush();
