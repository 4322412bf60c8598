// Chooses the console's backend.
#include "platform/host/console_host.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/cp437.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/settings.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"
#include "platform/host/terminal_restore.h"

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
    gTerminal = std::strcmp(chosen, "terminal") == 0 && !callerOnStdio && TerminalOpen(&gConsole);
    if (gTerminal) {
        static bool atExit = false;
        if (!atExit) {
            std::atexit(TerminalClose);
            atExit = true;
        }
        TerminalReadKeysFromScreen();
    } else if (callerOnStdio) {
        TerminalReadInputFrom(-1);
    } else {
        TerminalStartHeadless();
    }
    ConsoleHostFlush();
}

void ConsoleHostLeaveStdio() {
    TerminalGiveUp();
    TerminalClose();
    TerminalReadInputFrom(-1);
    gTerminal = false;
}

bool ConsoleHostIsTerminal() { return gTerminal; }

void ConsolePlainLine(const char* chars, int count) {
    if (gTerminal || EndpointsUseStdio() || isatty(STDOUT_FILENO)) return;
    char line[4 * 255 + 1];
    int n = 0;
    for (int i = 0; i < count && i < 255; ++i)
        for (const char* u = Cp437ToUtf8(static_cast<std::uint8_t>(chars[i])); *u != '\0'; ++u) line[n++] = *u;
    line[n++] = '\n';
    for (int done = 0; done < n;) {
        ssize_t w = write(STDOUT_FILENO, line + done, static_cast<std::size_t>(n - done));
        if (w <= 0) return;  // a reader gone takes nothing
        done += static_cast<int>(w);
    }
}

void ConsoleHostRestore() {
    TerminalClose();
    gTerminal = false;
}

void ConsoleHostPollInput() { TerminalTakeInput(); }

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
