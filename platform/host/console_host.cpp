// Chooses the console's backend and waits for local input.
#include "platform/host/console_host.h"
#include "platform/host/endpoint.h"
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
    // A caller on stdin and stdout owns them: the sysop's screen is not drawn there.
    bool callerOnStdio = EndpointsUseStdio();
    gTerminal = std::strcmp(chosen, "terminal") == 0 && !callerOnStdio && isatty(STDIN_FILENO) &&
                isatty(STDOUT_FILENO) && TerminalOpen();
    if (!gTerminal) TerminalStartHeadless();
    if (callerOnStdio) TerminalReadInputFrom(-1);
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
    if (fd < 0) {
        // Nothing can arrive; an unbounded wait still sleeps in bounded steps.
        usleep(static_cast<useconds_t>((timeout < 0 ? 250 : timeout) * 1000));
        TerminalTakeInput();  // a pending ESC may have expired
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout);
    TerminalTakeInput();
    return ready > 0;
}
