// Chooses the console's backend.
#include "platform/host/console_host.h"
#include "platform/host/settings.h"
#include "platform/host/sysop_terminal.h"

#include <cstring>

namespace {

bool gTerminal = false;

}  // namespace

void ConsoleHostStart() {
    static const char* const kChoices[] = {"terminal", "headless", nullptr};
    const char* chosen = SettingChoice("CONSOLE", kChoices, "terminal");
    ConsoleModelReset();
    gTerminal = std::strcmp(chosen, "terminal") == 0 && TerminalOpen();
    if (!gTerminal) TerminalStartHeadless();
    ConsoleHostFlush();
}

bool ConsoleHostIsTerminal() { return gTerminal; }

void ConsoleHostFlush() {
    if (!gConsole.dirty) return;
    if (gTerminal) TerminalDraw(gConsole);
    gConsole.dirty = false;
}

void ConsoleHostRestore() {
    TerminalClose();
    gTerminal = false;
}

void ConsoleHostPollInput() { TerminalTakeInput(); }
