// The bus thread's wake, for a program that runs no bus thread: there is
// nobody to wake. The bus's own definition takes its place where it is linked.
#include "platform/host/endpoint.h"

__attribute__((weak)) void BusWake() {}
