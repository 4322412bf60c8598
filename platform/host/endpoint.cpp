// The endpoint of each COM port, chosen by DOORKIT_COMn.
#include "platform/host/endpoint.h"
#include "platform/host/kit_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    KitWarn("DOORKIT_COM%d=\"%s\" is no endpoint (none, stdio, listen:HOST:PORT, "
            "connect:HOST:PORT, fd:N or a device path); the port has no carrier", e.port,
            SettingShown(value).c_str());
    return false;
}

}  // namespace

Endpoint* EndpointOf(int port) { return port >= 1 && port <= kEndpointPorts ? &gEndpoints[port - 1] : nullptr; }

namespace {

// Reads a port's options, with telnet by default on 'telnetByDefault', and
// opens 'value' (nullptr: none) as its endpoint.
void OpenPort(int port, const char* value, bool telnetByDefault) {
    static const char* const kOnOff[] = {"0", "1", nullptr};
    static const char* const kCharsets[] = {"cp437", "utf8", "utf8-in", "auto", nullptr};
    static const char* const kDelChoices[] = {"bs", "keep", nullptr};
    Endpoint& e = gEndpoints[port - 1];
    e = Endpoint();
    e.port = port;
    char name[32];
    std::snprintf(name, sizeof name, "COM%d_TELNET", port);
    e.options.telnet = std::strcmp(SettingChoice(name, kOnOff, telnetByDefault ? "1" : "0"), "1") == 0;
    std::snprintf(name, sizeof name, "COM%d_CHARSET", port);
    const char* charset = SettingChoice(name, kCharsets, e.options.telnet ? "auto" : "cp437");
    e.options.utf8 = std::strcmp(charset, "utf8") == 0;
    e.options.utf8In = std::strcmp(charset, "utf8-in") == 0;
    e.options.charsetAuto = std::strcmp(charset, "auto") == 0;
    std::snprintf(name, sizeof name, "COM%d_DEL", port);
    bool stdio = value != nullptr && std::strcmp(value, "stdio") == 0;
    e.options.delAsBs = std::strcmp(SettingChoice(name, kDelChoices, e.options.telnet || stdio ? "bs" : "keep"), "bs") == 0;
    std::snprintf(name, sizeof name, "COM%d_PACE", port);
    e.options.paceOutput = std::strcmp(SettingChoice(name, kOnOff, "0"), "1") == 0;
    if (value != nullptr && !OpenByValue(e, value)) {
        EndpointOptions options = e.options;
        e = Endpoint();
        e.port = port;
        e.options = options;
    }
}

}  // namespace

void EndpointsStart() {
    EndpointsNoteDoorPort(-1);
    for (int port = 1; port <= kEndpointPorts; ++port) {
        char name[32];
        std::snprintf(name, sizeof name, "COM%d", port);
        const char* value = SettingText(name);
        OpenPort(port, value, value != nullptr && After(value, "listen:") != nullptr);
    }
}

bool EndpointsOpenHandedOver(int port, const char* value, bool telnet) {
    if (port < 1 || port > kEndpointPorts) return false;
    Endpoint& e = gEndpoints[port - 1];
    if (e.ops != nullptr && e.ops->close != nullptr) e.ops->close(e);
    OpenPort(port, value, telnet);
    return gEndpoints[port - 1].ops != nullptr;
}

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
