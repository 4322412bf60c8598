// Chooses the console's backend.
#include "platform/host/console_host.h"

#include <cstdlib>
#include <cstring>

#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/kit_log.h"
#include "platform/host/settings.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"
#include "platform/host/terminal_restore.h"

namespace {

bool gTerminal = false;
// The backend is chosen only once the door's line is known: a caller that a
// drop file puts on standard input and output must receive no byte of the
// sysop's terminal, not even its opening, and no word about it on stderr.
bool gHeld = false;
const char* gChosen = "terminal";

void OpenBackend() {
    gHeld = false;
    // A caller on stdin and stdout owns them: the sysop's screen is not drawn
    // there and no local keys are read from them.
    bool callerOnStdio = EndpointsUseStdio();
    gTerminal = std::strcmp(gChosen, "terminal") == 0 && !callerOnStdio && TerminalOpen(&gConsole);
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
}

void ChooseBackend() {
    static const char* const kChoices[] = {"terminal", "headless", nullptr};
    gChosen = SettingChoice("CONSOLE", kChoices, "terminal");
    ConsoleModelReset();
}

}  // namespace

void ConsoleHostStart() {
    ChooseBackend();
    OpenBackend();
    ConsoleHostFlush();
}

void ConsoleHostStartHeld() {
    ChooseBackend();
    gHeld = !EndpointsUseStdio();
    if (!gHeld) OpenBackend();
}

void ConsoleHostOpenHeld() {
    if (!gHeld) return;
    OpenBackend();
    if (gTerminal) KitLogToFile();  // the screen hides stderr from now on
    ConsoleHostFlush();
}

void ConsoleHostLeaveStdio() {
    gHeld = false;
    TerminalGiveUp();
    TerminalClose();
    TerminalReadInputFrom(-1);
    gTerminal = false;
}

bool ConsoleHostIsTerminal() { return gTerminal; }

void ConsoleHostRestore() {
    TerminalClose();
    gTerminal = false;
}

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
