// The emulated PC's answer to a door about to use a port: what in the
// board's settings keeps the line from working, with the setting to change.
#include "platform/pc/line_check.h"

#include <cstdio>

#include "platform/host/endpoint.h"
#include "platform/pc/uart8250.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

bool gNamed[kUartChips] = {};

template <typename... Values>
void Report(const char* format, Values... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    ProgramReport(MakeText(line));
}

}  // namespace

void LineCheckSetNamed(int port, bool named) {
    if (port >= 1 && port <= kUartChips) gNamed[port - 1] = named;
}

void PortLineCheck(std::uint8_t port, std::uint8_t irq, bool fossil) {
    if (port < 1 || port > kUartChips) return;
    // Unset, not merely failed to open (which said so at start already).
    if (!gNamed[port - 1] && EndpointOf(port)->ops == nullptr) {
        Report("COM%d leads nowhere, so the caller's line has no carrier: set DOORKIT_COM%d (a device, "
               "listen:HOST:PORT, connect:HOST:PORT, fd:N or stdio)",
               port, port);
        return;
    }
    if (fossil) return;
    int wired = Uart8250Irq(port - 1);
    if (wired == irq) return;
    // A PC joins IRQ 2 to line 9 through the cascade; this one does not, so
    // a sysop who took them for one line is told which to name.
    bool cascade = (wired == 2 && irq == 9) || (wired == 9 && irq == 2);
    Report("COM%d's UART is wired to IRQ %d but the door's driver listens on IRQ %d%s: set DOORKIT_COM%d_IRQ=%d "
           "or the door's /I%d",
           port, wired, irq, cascade ? " (IRQ 2 and 9 are two lines here)" : "", port, irq, wired);
}
