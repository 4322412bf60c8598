/*
 * Sets the door up for FOSSIL traffic on COM1 and drives the bus by hand. Endpoint and door
 * settings come before CommOpen; a take steps the bus until BusStepPass returns false, then
 * empties the endpoint.
 */
#include "support/stepped_caller.h"

#include <cstdint>

#include "comm/comm.h"
#include "door/door_state.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"
#include "support/pc_power.h"

void SteppedCallerOn() {
    FossilDriverStart();
    MemoryEndpointAttach(1);
    DoorState.ComPort = 1;
    DoorState.UseFossil = true;
    DoorState.LocalMode = false;
    CommOpen();
    // Discards whatever opening the line may have sent, so a test's first take starts empty.
    SteppedCallerTake();
}

std::string SteppedCallerTake() {
    while (BusStepPass()) {
    }
    std::string sent;
    std::uint8_t buf[4096];
    int n;
    while ((n = MemoryEndpointTake(1, buf, sizeof buf)) > 0) sent.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return sent;
}

void SteppedCallerOff() {
    DoorState.LocalMode = true;
    PcPowerOff();
}
