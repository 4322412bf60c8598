// The emulated FOSSIL driver's line, under the shared FOSSIL service (the
// FossilLine procedures of platform/fossil_service.h): for ports 1 to 4,
// buffers of its own per port. A port the door activates becomes the
// driver's side of that port's line on the bus: its buffers meet the
// port's line buffers on the door's thread, at each call and whenever the
// line side has news, as a resident driver's own interrupt routine would.
// Without a line thread (tests) each wait steps the bus itself.
#pragma once

#include "platform/fossil_service.h"

constexpr int kFossilReceiveBufferSize = 2048;  // characters per port
constexpr int kFossilTransmitBufferSize = 2048;

// Every port emptied; a port the driver had goes back to its UART.
void FossilLinesReset();
// Whether the door activated COM 'port' (1 to 4) through the driver.
bool FossilLineOwned(int port);
// The bytes still queued leave for the caller, at most 'timeoutMs', and not
// while the carrier is gone.
void FossilLinesFinish(int timeoutMs);
