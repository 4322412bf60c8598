// The line a drop file names (DOOR32.SYS's comm type and handle), taken for
// the door's port when DOORKIT_COMn names none, so that a BBS that writes
// the file needs no setting at all.
#include "platform/line_handover.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/console_host.h"
#include "platform/host/endpoint.h"
#include "platform/host/kit_log.h"
#include "platform/pc/bus.h"
#include "platform/program.h"

namespace {

constexpr int kCommSerial = 1;
constexpr int kCommTelnet = 2;

void TakeLine(std::uint16_t node, int port, int commType, std::int32_t handle) {
    KitLogNode(node);
    if (EndpointsNoteDoorPort(port)) ProgramExit();  // the caller hung up while the door started
    if (port < 1 || port > kEndpointPorts || commType <= 0 || handle < -1) return;
    char name[32];
    std::snprintf(name, sizeof name, "DOORKIT_COM%d", port);
    const char* kind = commType == kCommSerial ? "serial" : "telnet";
    if (std::getenv(name) != nullptr) {  // the sysop's own setting wins
        KitNote("COM%d: the drop file's line (%s, handle %d) gives way to %s", port, kind, static_cast<int>(handle), name);
        return;
    }
    char value[32];
    bool stdio = handle == -1;
    if (stdio) std::snprintf(value, sizeof value, "stdio");
    else std::snprintf(value, sizeof value, "fd:%d", static_cast<int>(handle));
    bool telnet = commType == kCommTelnet && !stdio;
    if (stdio) {
        // The caller owns stdin and stdout from now on, and stderr with them.
        KitLogCallerOnStdio();
        ConsoleHostLeaveStdio();
    }
    bool running = BusRunning();
    BusStop();
    bool opened = EndpointsOpenHandedOver(port, value, telnet);
    if (running) BusStart();
    if (opened)
        KitNote("COM%d: the drop file's line (%s, handle %d) is %s%s", port, kind, static_cast<int>(handle), value,
                telnet ? " speaking telnet" : "");
    else
        KitNote("COM%d: the drop file's line (%s, handle %d) cannot be opened as %s", port, kind,
                static_cast<int>(handle), value);
}

}  // namespace

void PlatformTakeLine(std::uint16_t node, int port, int commType, std::int32_t handle) {
    TakeLine(node, port, commType, handle);
    // The line is known: the sysop's screen opens now, unless its caller took it.
    ConsoleHostOpenHeld();
}
