// listen:HOST:PORT: waits at platform start for one caller, then that
// connection is the line (speaking telnet unless switched off).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/endpoint_socket.h"
#include "platform/host/kit_log.h"
#include "platform/host/socket_address.h"

namespace {

constexpr int kAddressTextMax = 320;

// A listening socket on 'a', or -1 with errno set. An IPv6 socket takes
// IPv4 callers too (as ::ffff:a.b.c.d) only when 'bothFamilies'.
int ListenOnOne(const addrinfo* a, bool bothFamilies) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (a->ai_family == AF_INET6) {
        int only = bothFamilies ? 0 : 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) return fd;
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
}

// A listening socket on the first address that takes one, or -1 with errno
// set. With no host named ('anyHost'), IPv6's wildcard goes first and takes
// callers of both families; a machine without IPv6 listens on IPv4's. A
// named address listens on its own family only, so [::] is IPv6 alone.
int ListenOn(const addrinfo* list, bool anyHost) {
    int saved = EADDRNOTAVAIL;
    for (int pass = anyHost ? 0 : 1; pass < 2; ++pass) {
        for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
            if (pass == 0 && a->ai_family != AF_INET6) continue;
            int fd = ListenOnOne(a, pass == 0);
            if (fd >= 0) return fd;
            saved = errno;
        }
    }
    errno = saved;
    return -1;
}

}  // namespace

bool EndpointOpenListen(Endpoint& e, const char* hostPort) {
    bool anyHost = false;
    addrinfo* list = SocketLineAddresses(e, "listen", "listen on", hostPort, true, &anyHost);
    if (list == nullptr) return false;
    int listener = ListenOn(list, anyHost);
    freeaddrinfo(list);
    if (listener < 0) {
        KitWarn("COM%d: cannot listen on %s: %s; the port has no carrier", e.port, hostPort,
                std::strerror(errno));
        return false;
    }
    // The screen is not open yet: one line on stderr tells the sysop.
    char address[kAddressTextMax];
    SocketAddressText(listener, false, address, sizeof address);
    KitWarn("COM%d waits for a caller on %s", e.port, address);
    int caller = -1;
    do caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (caller < 0 && (errno == EINTR || errno == ECONNABORTED));
    int acceptError = errno;
    close(listener);
    if (caller < 0) {
        KitWarn("COM%d: no caller on %s: %s; the port has no carrier", e.port, address,
                std::strerror(acceptError));
        return false;
    }
    return SocketLineStart(e, caller);
}
