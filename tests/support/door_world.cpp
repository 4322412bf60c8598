/*
 * Puts the door state, the clock and the host console into a known start for a unit test, feeds
 * keys to that console and prints the screen left at exit. WorldReset runs first because the
 * door's fields and the fixed time are set on top of it.
 */
#include "support/door_world.h"

#include "door/door_state.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/pc/dos_services.h"
#include "support/world_reset.h"

#include <cstdio>
#include <cstdlib>

void ResetDoorWorld(ClockTime now) {
    WorldReset();
    DoorState.CurrentFore = 7;
    DoorState.CurrentBack = 0;
    DoorState.GraphicsMode = kAsciiGraphics;
    DoorState.LocalMode = true;
    ClockFix(now);
    // The door started now, so the status line finds no time used up.
    DoorState.StartHour = now.hour;
    DoorState.StartMinute = now.minute;
    DoorState.StartSecond = now.second;
}

void TypeKeys(const std::string& bytes) {
    for (char c : bytes) ConsoleKeyPush(static_cast<std::uint8_t>(c));
}

void PressExtended(int scanCode) { ConsoleKeyPushExtended(static_cast<std::uint8_t>(scanCode)); }

namespace {

void ReportScreen() {
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string text = TrimRight(ScreenRow(row));
        if (text.empty()) continue;
        std::fprintf(stderr, "row %d [%s] attr %02X\n", row, text.c_str(), Attr(1, row));
    }
    std::fprintf(stderr, "cursor %d,%d\nreleases %ld\n", gConsole.column, gConsole.row, DosReleases().dosIdle);
}

}  // namespace

// An atexit handler takes no arguments, so the report reads the global console as it stands when
// the handler runs.
void ReportScreenAtExit() { std::atexit(ReportScreen); }
