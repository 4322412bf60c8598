// connect:HOST:PORT: a raw TCP connection made at platform start is the line.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/endpoint_stream.h"
#include "platform/host/kit_log.h"
#include "platform/host/socket_address.h"

namespace {

// How long one address may take to answer before the next is tried.
constexpr int kConnectTimeoutMs = 10000;

// Connects to one address within the time limit; the socket or -1, errno set.
int ConnectTo(const addrinfo* a) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and the poll below can limit
    // the wait. The socket is still non-blocking when it is returned.
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) return -1;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready = 0;
        do ready = poll(&p, 1, kConnectTimeoutMs);
        while (ready < 0 && errno == EINTR);
        // This value stands when poll runs out of time. A writable socket only means that the
        // attempt has ended, so SO_ERROR replaces it with 0 for a connection or with the reason
        // for the failure.
        int error = ETIMEDOUT;
        socklen_t length = sizeof error;
        if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) return fd;
        errno = error;
    }
    // close may change errno, which the caller reads for its warning.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
}

}  // namespace

bool EndpointOpenConnect(Endpoint& e, const char* hostPort) {
    HostPort where;
    if (!ParseHostPort(hostPort, where)) {
        KitWarn("COM%d: connect:%s is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier", e.port,
                hostPort);
        return false;
    }
    const char* why = nullptr;
    addrinfo* list = ResolveHostPort(where, false, &why);
    if (list == nullptr) {
        KitWarn("COM%d: cannot connect to %s: %s; the port has no carrier", e.port, hostPort, why);
        return false;
    }
    int fd = -1;
    int error = ECONNREFUSED;
    // Addresses are tried in the resolver's order until one connects, each with its own time
    // limit: three that never answer hold up the start for about 30 seconds. If all fail, the
    // warning gives the last one's error.
    for (const addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ConnectTo(a);
        if (fd < 0) error = errno;
    }
    freeaddrinfo(list);
    if (fd < 0) {
        KitWarn("COM%d: cannot connect to %s: %s; the port has no carrier", e.port, hostPort,
                std::strerror(error));
        return false;
    }
    int on = 1;
    // Small writes such as a single echoed key go out without waiting for earlier data to be
    // acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    StreamState& s = StreamClaim(e);
    s.readFd = s.writeFd = fd;
    s.ownsFds = true;
    s.sockets = true;
    if (StreamStart(e, s, &kStreamOps)) return true;
    close(fd);
    return false;
}
