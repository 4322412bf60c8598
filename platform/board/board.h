// How the emulated PC is wired, read from the settings once at program
// start and handed to the PC: each COM port's IRQ line and endpoint with
// its options, whether a FOSSIL driver is resident, and which multitasker
// hosts the door. The chips, the drivers and the endpoints read no
// settings themselves.
#pragma once

#include "platform/host/endpoint.h"
#include "platform/pc/dos_services.h"

struct PortWiring {
    int irq = 0;
};

struct PcBoard {
    PortWiring ports[kEndpointPorts];
    EndpointChoice lines[kEndpointPorts];
    bool fossilResident = true;
    DosHost host = DosHost::kDos;
};

PcBoard BoardFromSettings();
