/*
 * Brings the platform up in a fixed order, hands out the command line and ends the process. Only
 * the argv pointer is kept, so the array must outlive every ProgramArg call.
 */
#include "platform/program.h"
#include "platform/host/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/pc/dos_services.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/host/settings.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;

}  // namespace

void ProgramSetArgs(int argc, char** argv) {
    gArgc = argc;
    gArgv = argv;
}

void PlatformStart(int argc, char** argv) {
    ProgramSetArgs(argc, argv);
    SettingsCheck();
    ClockStart();
    HeapReset(HeapSizeSetting());
    DosServicesStart();
    EndpointsStart();
    ConsoleHostStart();
}

// The program's own name is not counted: argc 3 gives 2, for indexes 1 and 2.
int ProgramArgCount() { return gArgc > 1 ? gArgc - 1 : 0; }

String ProgramArg(int index) {
    if (index < 1 || index >= gArgc || gArgv == nullptr) return String();
    return MakeText(gArgv[index]);
}

void ProgramExit() {
    ConsoleHostRestore();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}
