// Chooses the console's backend and waits for local input.
#include "platform/host/console_host.h"
#include "platform/host/idle.h"
#include "platform/host/settings.h"
#include "platform/host/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace {

bool gTerminal = false;

}  // namespace

void ConsoleHostStart() {
    static const char* const kChoices[] = {"terminal", "headless", nullptr};
    const char* chosen = SettingChoice("CONSOLE", kChoices, "terminal");
    ConsoleModelReset();
    gTerminal = std::strcmp(chosen, "terminal") == 0 && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && TerminalOpen();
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
    if (!gTerminal) return;
    ConsoleHostFlush();
    TerminalClose();
    gTerminal = false;
}

void ConsoleHostPollInput() { TerminalTakeInput(); }

bool ConsoleHostWaitInput(int milliseconds) {
    int fd = TerminalInputFd();
    int escape = TerminalEscapeDelayMs();
    int timeout = milliseconds;
    if (escape >= 0 && (timeout < 0 || escape < timeout)) timeout = escape;
    // The terminal and the serial line are waited on together.
    pollfd p[2] = {{HostIdleEventFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    int count = fd >= 0 ? 2 : 1;
    if (fd < 0 && timeout < 0) timeout = 250;  // nothing else can end an unbounded wait
    int ready = poll(p, static_cast<nfds_t>(count), timeout);
    if (ready > 0 && (p[0].revents & POLLIN)) HostIdleTakeWake();
    TerminalTakeInput();  // also lets a pending ESC expire
    return ready > 0;
}
