/*
 * Returns the emulated PC to its starting state between tests, stopping the bus first.
 */
#include "support/pc_power.h"

#include "comm/uart_driver.h"
#include "platform/host/endpoint.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"

void PcPowerOff() {
    BusStop();
    UartRelease();
    FossilDriverStart();
    EndpointsClose();
    PcReset();
    UartStartup();
}
