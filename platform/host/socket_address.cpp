/*
 * Splits a HOST:PORT text by its form alone, has the system resolver turn the parts into addresses
 * to try, and writes a socket's own or peer address back in the same form.
 */
#include "platform/host/socket_address.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstring>

bool ParseHostPort(const char* text, HostPort& out) {
    out = HostPort();
    // The last colon ends the host, so "::1:23" without brackets also passes, as host "::1" and
    // port "23".
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon[1] == '\0') return false;
    const char* hostStart = text;
    const char* hostEnd = colon;
    if (text[0] == '[') {
        if (colon == text || colon[-1] != ']') return false;
        ++hostStart;
        --hostEnd;
    }
    std::size_t hostLength = static_cast<std::size_t>(hostEnd - hostStart);
    std::size_t portLength = std::strlen(colon + 1);
    if (hostLength >= sizeof out.host || portLength >= sizeof out.port) return false;
    // The resolver would take a larger number modulo 65536, and 0 for any port.
    long port = 0;
    for (const char* p = colon + 1; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        port = port * 10 + (*p - '0');
        // Tested after each digit, so 'port' never exceeds 655359 and a long digit string cannot
        // overflow it.
        if (port > kPortMax) return false;
    }
    if (port < 1) return false;
    // Neither copy brings a terminating zero: it comes from the cleared 'out', and the length test
    // above leaves room for it.
    std::memcpy(out.host, hostStart, hostLength);
    std::memcpy(out.port, colon + 1, portLength);
    return true;
}

addrinfo* ResolveHostPort(const HostPort& where, bool passive, const char** why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* list = nullptr;
    // With a null host, AI_PASSIVE decides between the wildcard and the loopback address.
    int status = getaddrinfo(where.host[0] != '\0' ? where.host : nullptr, where.port, &hints, &list);
    if (status != 0) {
        *why = gai_strerror(status);
        return nullptr;
    }
    return list;
}

void SocketAddressText(int fd, bool peer, char* text, int size) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    int status = peer ? getpeername(fd, any, &length) : getsockname(fd, any, &length);
    // A socket without such an address, such as an unconnected one asked for its peer, gives
    // "?:?".
    char host[NI_MAXHOST] = "?";
    char port[NI_MAXSERV] = "?";
    if (status == 0) getnameinfo(any, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
    // Only a numeric IPv6 host contains a colon; brackets keep its port apart, as in "[::1]:23".
    bool v6 = std::strchr(host, ':') != nullptr;
    std::snprintf(text, static_cast<std::size_t>(size), v6 ? "[%s]:%s" : "%s:%s", host, port);
}
