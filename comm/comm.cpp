#include "comm/comm.h"

#include "base/helpers.h"
#include "comm/fossil_binding.h"
#include "comm/line_wait.h"
#include "comm/uart_driver.h"
#include "door/door_state.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

// The UART driver could not take the port over (no heap for its buffers,
// an IRQ line it cannot serve). Such a door would hear nothing and say
// nothing while the line's carrier is up, so the port counts as having no
// carrier and the door ends through the carrier-lost exit.
bool gInstallFailed = false;

// The sysop's F10 ended a wait for a held line: the port answers no carrier
// until the carrier-lost exit takes the eject (CommTakeEject), so that the
// door ends at its next carrier test, as ejected.
bool gEjectPending = false;
bool gEjectTaken = false;
// A deaf port was said; it has no carrier from then on.
bool gDeafSaid = false;

bool Fossil() { return DoorState.UseFossil; }
std::uint16_t FossilPort() { return static_cast<std::uint16_t>(DoorState.ComPort - 1); }

bool UartPortValid() { return DoorState.ComPort >= 1 && DoorState.ComPort <= UartPortCount; }

std::uint8_t UartGaveUp() { return UartPortValid() ? UartPorts[DoorState.ComPort - 1].GaveUp : std::uint8_t{UartServing}; }

// A deaf port is said once, on the local screen and to whoever started the
// door, naming the line the driver listens on.
void SayIfDeaf() {
    if (gDeafSaid || UartGaveUp() != UartDeaf) return;
    gDeafSaid = true;
    String line = TextJoin("COM", IntToText(DoorState.ComPort));
    TextAppend(line, " hears no interrupt on IRQ ");
    TextAppend(line, IntToText(UartPortTable[DoorState.ComPort - 1].Irq));
    TextAppend(line, ": the door's IRQ (/I or Irq) must be the line the port is wired to");
    ConsoleWriteLine("");
    ConsoleWriteLine(line);
    ProgramReport(line);
}

void NoteEject(bool pressed) {
    if (pressed && !gEjectTaken) gEjectPending = true;
}

void OpenUart() {
    std::uint8_t port = DoorState.ComPort;
    if (DoorState.Irq > 0 && UartPortValid())
        UartPortTable[port - 1].Irq = static_cast<std::uint8_t>(DoorState.Irq & 0xFF);
    if (UartPortValid()) PortLineCheck(port, UartPortTable[port - 1].Irq, false);
    gInstallFailed = !UartInstall(port, CommInBufferSize, CommOutBufferSize);
    // RTS input flow: a caller who types or pastes faster than the door
    // reads is held back at the line instead of losing characters once the
    // 256-character buffer is full.
    if (!gInstallFailed) UartPorts[port - 1].UartFlow.store(FlowRts);
    UartSetLine(port, DoorState.LockedBaud, 8, 'N', 1);
    CommPurgeOutput();
    CommDrain();
}

void OpenFossil() {
    std::uint16_t port = FossilPort();
    if (UartPortValid()) PortLineCheck(DoorState.ComPort, 0, true);
    FossilActivate(port);
    FossilInit(port, DoorState.LockedBaud, kCommFossilLineBits);
    FossilPurgeOutput(port);
    FossilPurgeInput(port);
}

}  // namespace

void CommStartup() {
    DoorState.ComPort = 0;
    DoorState.LocalMode = false;
    DoorState.UseFossil = false;
    gInstallFailed = false;
    gEjectPending = false;
    gEjectTaken = false;
    gDeafSaid = false;
    LineKeysReset();
}

void CommOpen() {
    if (Fossil()) {
        OpenFossil();
    } else {
        OpenUart();
    }
}

void CommSetBaud(std::int32_t speed) {
    if (Fossil()) {
        FossilInit(FossilPort(), speed, kCommFossilLineBits);
    } else {
        UartSetLine(DoorState.ComPort, speed, 8, 'N', 1);
    }
}

void CommSend(const String& text) {
    if (Fossil()) {
        FossilWriteBlock(FossilPort(), text);
        NoteEject(FossilEjectPressed());
    } else {
        UartSendString(DoorState.ComPort, text);
        NoteEject(UartGaveUp() == UartEjected);
        SayIfDeaf();
    }
}

std::uint8_t CommReadChar() { return Fossil() ? FossilRead(FossilPort()) : UartRead(DoorState.ComPort); }

std::uint8_t CommCarrier() {
    if (gEjectPending) return 0;
    if (Fossil()) return FossilCarrier(FossilPort());
    if (gInstallFailed) return 0;
    UartCheckHearing(DoorState.ComPort);
    SayIfDeaf();
    if (gDeafSaid) return 0;
    return UartCarrier(DoorState.ComPort) != 0 ? 1 : 0;
}

bool CommTakeEject() {
    if (!gEjectPending) return false;
    gEjectPending = false;
    gEjectTaken = true;
    return true;
}

std::uint8_t CommCharReady() {
    if (Fossil()) return FossilCharReady(FossilPort());
    // The input buffer's room equals the size it was installed with exactly
    // when nothing waits; a port that is not installed has neither.
    std::uint8_t port = DoorState.ComPort;
    std::uint16_t size = port >= 1 && port <= UartPortCount ? UartPorts[port - 1].InSize.load() : 0;
    return UartBufferLevel(port, 'I') != size ? 1 : 0;
}

void CommPurgeOutput() {
    if (Fossil()) {
        FossilPurgeOutput(FossilPort());
    } else {
        UartFlush(DoorState.ComPort, 'O');
    }
}

void CommDrain() {
    if (!Fossil()) UartWaitSent(DoorState.ComPort);
}
