// How the emulated PC is wired, read from the settings once at program
// start and handed to the PC: each COM port's IRQ line, whether a FOSSIL
// driver is resident, and which multitasker hosts the door. The chips and
// drivers read no settings themselves (the endpoints, the outside of each
// line, read theirs as they open).
#pragma once

#include "platform/host/endpoint.h"
#include "platform/pc/dos_services.h"

struct PortWiring {
    int irq = 0;
};

struct PcBoard {
    PortWiring ports[kEndpointPorts];
    bool fossilResident = true;
    DosHost host = DosHost::kDos;
};

PcBoard BoardFromSettings();
