// The emulated PC switched off between door tests with a caller: the bus
// thread stopped, the port given back, the FOSSIL driver and the chips at
// power-on, every endpoint closed, the UART driver's tables reset.
#pragma once

void PcPowerOff();
