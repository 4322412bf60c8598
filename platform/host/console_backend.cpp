#include "platform/host/console_backend.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/endpoint.h"
#include "platform/host/kit_log.h"
#include "platform/host/settings.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"
#include "platform/host/terminal_restore.h"

namespace {

struct Backend {
    const ConsoleModel* model = nullptr;
    const char* chosen = "terminal";  // DOORKIT_CONSOLE
    bool held = false;
    bool terminal = false;
    // The sysop is at a terminal whose stdout goes elsewhere (`testdoor /? |
    // less`): the last screen is handed to that pipe as text at the end, as a
    // terminal keeps it.
    bool screenAsTextAtEnd = false;
};

Backend gBackend;

void Open() {
    gBackend.held = false;
    // A caller on stdin and stdout owns them: the sysop's screen is not drawn
    // there and no local keys are read from them.
    bool callerOnStdio = EndpointsUseStdio();
    bool wanted = std::strcmp(gBackend.chosen, "terminal") == 0 && !callerOnStdio;
    gBackend.terminal = wanted && TerminalOpen(gBackend.model);
    gBackend.screenAsTextAtEnd = wanted && !gBackend.terminal && isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO);
    if (gBackend.terminal) {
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

}  // namespace

void ConsoleBackendStart(const ConsoleModel* model, bool held) {
    static const char* const kChoices[] = {"terminal", "headless", nullptr};
    gBackend.chosen = SettingChoice("CONSOLE", kChoices, "terminal");
    gBackend.model = model;
    gBackend.held = held && !EndpointsUseStdio();
    if (!gBackend.held) Open();
}

bool ConsoleBackendOpenHeld() {
    if (!gBackend.held) return false;
    Open();
    if (gBackend.terminal) KitLogToFile();  // the screen hides stderr from now on
    return true;
}

void ConsoleBackendLeaveStdio() {
    gBackend.held = false;
    gBackend.screenAsTextAtEnd = false;
    TerminalGiveUp();
    ConsoleBackendClose();
    TerminalReadInputFrom(-1);
}

bool ConsoleBackendIsTerminal() { return gBackend.terminal; }

void ConsoleBackendClose() {
    TerminalClose();
    gBackend.terminal = false;
}

bool ConsoleBackendTakeScreenAsText() {
    bool asText = gBackend.screenAsTextAtEnd;
    gBackend.screenAsTextAtEnd = false;
    return asText;
}
