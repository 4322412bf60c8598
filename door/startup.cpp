/*
 * Brings the door from reset modules to an open line. DoorStartSequence resets the modules and the
 * port settings, then DoorStartup fills DoorState with defaults, reads the command line, control
 * file and drop file over them, and opens the port unless the door runs locally. The order
 * matters, as later steps act on the DoorState fields that earlier ones leave.
 */
#include "door/startup.h"

#include "base/colors.h"
#include "comm/comm.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "config/control_file.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "config/local_logon.h"
#include "config/memory_notice.h"
#include "door/door_clock.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line_handover.h"
#include "platform/multitasker.h"
#include "terminal/local_ansi.h"

// Prepares the door run; returns only when the door may run.
void DoorStartup();

void DoorStartSequence() {
    // The console came up with the platform, its window the whole screen.
    UartStartup();
    CommStartup();
    CtlReset();
    MemoryNoticeReset();
    AnsiReset();
    DropReset();
    // Zero means no locked speed; clearing it after the settings are read would lose one they
    // gave.
    DoorState.LockedBaud = 0;
    DoorState.Irq = 0;
    TextAssign(DoorState.Port, "$0000");
    DoorState.CurrentFore = kLightGray;
    DoorState.CurrentBack = kBlack;
    DoorStartup();
}

void DoorSetName(const char* name) { TextAssign(DoorState.DoorName, name); }

void DoorStartup() {
    ConsoleClear();
    DoorState.ChatActive = false;
    TextAssign(DoorState.UserFirstName, "Orlo");
    TextAssign(DoorState.UserLastName, "User");
    DoorState.MinutesLeft = 60;
    // A name from DoorSetName survives to this point because no step before it clears DoorName.
    if (DoorState.DoorName.length == 0) TextAssign(DoorState.DoorName, "Sample Door");
    DoorState.StatusMode = 0;
    DoorState.TimeFloor = 0;

    ClockTime now = ClockNow();
    DoorState.StartHour = now.hour;
    DoorState.StartMinute = now.minute;
    DoorState.StartSecond = now.second;

    DetectMultitasker();

    ParseCommandLine();
    ReadControlSettings(MakeText(DoorState.ControlFile.chars, DoorState.ControlFile.length));
    LoadDropFile();
    DoorLogMemoryNotices();
    PlatformTakeLine(DoorState.Node, DoorState.LocalMode ? 0 : DoorState.ComPort, DropCommType(), DropCommHandle());
    // Fossil only switches UseFossil on; when it is false, UseFossil keeps its value.
    if (DoorState.Fossil) DoorState.UseFossil = true;
    // The first name starts as a non-empty default, so the logon runs only if a step since then
    // has emptied it.
    if (DoorState.LocalMode && DoorState.UserFirstName.length == 0) LocalLogon();

    UpdateStatusLine();

    if (!DoorState.LocalMode) {
        CommOpen();
        // A locked speed, from whichever source, wins over the connect speed.
        CommSetBaud(DoorState.LockedBaud > 0 ? DoorState.LockedBaud : DoorState.BaudRate);
    }
    // Carrier is asked for only after the port is opened, and a zero speed or port skips the test.
    if (DoorState.BaudRate > 0 && DoorState.ComPort > 0 && !DoorState.LocalMode && CommCarrier() == 0) CarrierLost();
}
