// listen:HOST:PORT: waits at platform start for one caller, then that
// connection is the line (speaking telnet unless switched off).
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

// A listening socket on the first address that takes one, or -1 with errno set.
int ListenOn(const addrinfo* list) {
    int saved = EADDRNOTAVAIL;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            saved = errno;
            continue;
        }
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) return fd;
        saved = errno;
        close(fd);
    }
    errno = saved;
    return -1;
}

}  // namespace

bool EndpointOpenListen(Endpoint& e, const char* hostPort) {
    addrinfo* list = SocketLineAddresses(e, "listen", "listen on", hostPort, true);
    if (list == nullptr) return false;
    int listener = ListenOn(list);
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
