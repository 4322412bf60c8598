// Endpoint kinds not built yet: each says so and leaves the port without
// carrier.
#include <cstdio>

#include "platform/host/endpoint.h"

namespace {

bool NotYet(const Endpoint& e, const char* kind) {
    std::fprintf(stderr, "doorkit: COM%d: %s endpoints are not built yet; the port has no carrier\n", e.port, kind);
    return false;
}

}  // namespace

bool EndpointOpenDevice(Endpoint& e, const char*) { return NotYet(e, "device"); }
bool EndpointOpenListen(Endpoint& e, const char*) { return NotYet(e, "listen"); }
bool EndpointOpenConnect(Endpoint& e, const char*) { return NotYet(e, "connect"); }
bool EndpointOpenFd(Endpoint& e, int) { return NotYet(e, "fd"); }
bool EndpointOpenStdio(Endpoint& e) { return NotYet(e, "stdio"); }
