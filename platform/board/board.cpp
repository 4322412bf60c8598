/*
 * Builds the description of the emulated PC from the settings, first an IRQ line and an endpoint
 * for each COM port, then the FOSSIL and host choices, and returns it by value.
 */
#include "platform/board/board.h"

#include <cstdio>
#include <cstring>

#include "platform/host/settings.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

PcBoard BoardFromSettings() {
    static const char* const kFossil[] = {"resident", "absent", nullptr};
    static const char* const kHosts[] = {"dos", "os2", "windows", "desqview", nullptr};
    PcBoard board;
    for (int port = 1; port <= kEndpointPorts; ++port) {
        PortWiring& w = board.ports[port - 1];
        char name[32];
        std::snprintf(name, sizeof name, "COM%d_IRQ", port);
        w.irq = static_cast<int>(SettingNumber(name, 0, kIrqLines - 1, kUartChipIrq[port - 1]));
        board.lines[port - 1] = EndpointChoiceFromSettings(port);
    }
    board.fossilResident = std::strcmp(SettingChoice("FOSSIL", kFossil, "resident"), "resident") == 0;
    const char* host = SettingChoice("HOST", kHosts, "dos");
    // The position in kHosts becomes the enum value, so the list must keep the order of DosHost:
    // "windows" is found at 2 and gives the DosHost numbered 2.
    for (int i = 0; kHosts[i] != nullptr; ++i)
        if (std::strcmp(kHosts[i], host) == 0) board.host = static_cast<DosHost>(i);
    return board;
}
