// Placeholder until the bus thread is built: nothing to wake.
#include "platform/host/endpoint.h"

void BusWake() {}
