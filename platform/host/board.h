// How the emulated PC is wired, read from the settings once at program
// start and handed to the PC: each COM port's endpoint and its options and
// IRQ line, whether a FOSSIL driver is resident, and which multitasker
// hosts the door. The chips and drivers read no settings themselves.
#pragma once

#include "platform/host/endpoint.h"
#include "platform/pc/dos_services.h"

struct PortWiring {
    const char* endpoint = nullptr;  // DOORKIT_COMn as set; nullptr: none
    EndpointOptions options;
    int irq = 0;
};

struct PcBoard {
    PortWiring ports[kEndpointPorts];
    bool fossilResident = true;
    DosHost host = DosHost::kDos;
};

PcBoard BoardFromSettings();
