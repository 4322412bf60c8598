// The endpoint of each COM port, chosen by DOORKIT_COMn.
#include "platform/host/endpoint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/board.h"
#include "platform/host/settings.h"

namespace {

Endpoint gEndpoints[kEndpointPorts];

// The whole text after 'prefix', or nullptr when 'value' does not start so.
const char* After(const char* value, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return std::strncmp(value, prefix, n) == 0 ? value + n : nullptr;
}

// No address, descriptor or device name holds a control byte; refusing them
// here keeps every later warning that repeats the value free of them too.
bool HasControlByte(const char* value) {
    for (const char* p = value; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
    return false;
}

bool OpenByValue(Endpoint& e, const char* value) {
    if (HasControlByte(value)) {
        // Falls through to the warning below.
    } else if (std::strcmp(value, "none") == 0) {
        return true;
    } else if (std::strcmp(value, "stdio") == 0) {
        return EndpointOpenStdio(e);
    } else if (const char* rest = After(value, "listen:")) {
        return EndpointOpenListen(e, rest);
    } else if (const char* rest = After(value, "connect:")) {
        return EndpointOpenConnect(e, rest);
    } else if (const char* rest = After(value, "fd:")) {
        char* end = nullptr;
        long fd = std::strtol(rest, &end, 10);
        bool digitsOnly = rest[0] >= '0' && rest[0] <= '9';
        if (digitsOnly && end != rest && *end == '\0' && fd >= 0 && fd <= 65535) return EndpointOpenFd(e, static_cast<int>(fd));
    } else if (value[0] == '/') {
        return EndpointOpenDevice(e, value);
    }
    std::fprintf(stderr, "doorkit: DOORKIT_COM%d=\"%s\" is no endpoint (none, stdio, listen:HOST:PORT, "
                 "connect:HOST:PORT, fd:N or a device path); the port has no carrier\n", e.port,
                 SettingShown(value).c_str());
    return false;
}

}  // namespace

Endpoint* EndpointOf(int port) { return port >= 1 && port <= kEndpointPorts ? &gEndpoints[port - 1] : nullptr; }

void EndpointsStart(const PcBoard& board) {
    for (int port = 1; port <= kEndpointPorts; ++port) {
        Endpoint& e = gEndpoints[port - 1];
        const PortWiring& w = board.ports[port - 1];
        e = Endpoint();
        e.port = port;
        e.options = w.options;
        if (w.endpoint != nullptr && !OpenByValue(e, w.endpoint)) {
            e = Endpoint();
            e.port = port;
            e.options = w.options;
        }
    }
}

void EndpointsStart() { EndpointsStart(BoardFromSettings()); }

void EndpointsRestore() {
    for (Endpoint& e : gEndpoints)
        if (e.ops != nullptr && e.ops->restore != nullptr) e.ops->restore(e);
}

void EndpointsClose() {
    for (Endpoint& e : gEndpoints) {
        if (e.ops != nullptr && e.ops->close != nullptr) e.ops->close(e);
        int port = e.port;
        e = Endpoint();
        e.port = port;
    }
}
