// The host console: its model started, and the backend that shows it.
#include "platform/host/console_host.h"

#include "platform/host/console_backend.h"
#include "platform/host/idle.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"

void ConsoleHostStart() {
    ConsoleModelReset();
    ConsoleBackendStart(&gConsole, false);
    ConsoleHostFlush();
}

void ConsoleHostStartHeld() {
    ConsoleModelReset();
    ConsoleBackendStart(&gConsole, true);
}

void ConsoleHostOpenHeld() {
    if (ConsoleBackendOpenHeld()) ConsoleHostFlush();
}

void ConsoleHostLeaveStdio() { ConsoleBackendLeaveStdio(); }

bool ConsoleHostIsTerminal() { return ConsoleBackendIsTerminal(); }

void ConsoleHostRestore() { ConsoleBackendClose(); }

void ConsoleHostPollInput() {
    ConsoleHostOpenHeld();
    TerminalTakeInput();
}

// A release that sleeps wakes for a drawing held for its frame; the next
// release sends it.
void ConsoleHostRelease() {
    ConsoleHostFlush();
    std::int64_t due = gConsole.dirty ? TerminalDrawDueMs() : -1;  // only a dirty model holds a drawing
    if (due >= 0) TerminalWakeForDrawing(due);
    bool slept = HostIdleRelease();
    if (due >= 0) TerminalWakeForDrawing(-1);
    if (slept) TerminalTakeInput();
}
