#include "door/door_end.h"

#include "comm/comm.h"
#include "comm/uart_driver.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "base/colors.h"
#include "door/door_hooks.h"
#include "door/door_state.h"
#include "platform/console.h"
#include "platform/program.h"

namespace {

void (*gEndProc)() = nullptr;
std::uint8_t gEndReason = kEndNormal;

}  // namespace

void CarrierLost() {
    // F10 while the line held the door's output: the sysop's eject, whose
    // words the held line would not carry, so they are shown locally only.
    if (CommTakeEject()) {
        ConsoleWriteLine("");
        ConsoleWriteLine("");
        ConsoleSetFore(kWhite);
        ConsoleSetBack(kBlack);
        ConsoleWriteLine(kEjectWords);
        DoorEndFor(kEndEjected);
    }
    // Straight to the console: nobody is there to read it, and a write through
    // the output path would test the carrier again.
    ConsoleWriteLine("");
    ConsoleWriteLine("");
    ConsoleWriteLine("User Has Dropped Carrier - Returning to BBS");
    DefFree();
    DropFree();
    DoorEndFor(kEndCarrierLost);
}

void DoorSetEndProc(void (*proc)()) {
    gEndProc = proc;
    // A signal that ends the program must not skip the procedure: it only
    // asks, and the door ends at its next key wait or output, on its own thread.
    ProgramDeferEnd(proc != nullptr);
}

std::uint8_t DoorEndReason() { return gEndReason; }

void DoorEnd() { DoorEndFor(kEndNormal); }

void DoorEndFor(std::uint8_t reason) {
    // Taken before it runs: an exit inside it (the caller hangs up while it
    // writes) comes back here and goes on to the end without it.
    if (gEndProc != nullptr) {
        void (*proc)() = gEndProc;
        gEndProc = nullptr;
        gEndReason = reason;
        proc();
    }
    if (WhoAtEnd) WhoAtEnd();
    // What the door said last is still queued for the caller: it leaves
    // before the port goes, or the farewell would never arrive.
    if (!DoorState.LocalMode) CommDrain();
    // The serial port goes back first: no interrupt of the caller's port may
    // reach a door that has ended.
    UartRelease();
    ProgramExit();
}
