// Chooses the console's backend.
#include "platform/host/console_host.h"
#include "platform/host/endpoint.h"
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
    // A caller on stdin and stdout owns them: the sysop's screen is not drawn
    // there and no local keys are read from them.
    bool callerOnStdio = EndpointsUseStdio();
    gTerminal = std::strcmp(chosen, "terminal") == 0 && !callerOnStdio && TerminalOpen();
    if (callerOnStdio) TerminalReadInputFrom(-1);
    else if (!gTerminal) TerminalStartHeadless();
    ConsoleHostFlush();
}

void ConsoleHostLeaveStdio() {
    TerminalGiveUp();
    gTerminal = false;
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
