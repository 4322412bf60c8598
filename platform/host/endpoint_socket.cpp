/*
 * Resolves HOST:PORT text to an address list that the caller walks and frees, then makes the
 * socket connected or accepted from it a stream line.
 */
#include "platform/host/endpoint_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/host/endpoint_stream.h"
#include "platform/host/kit_log.h"
#include "platform/host/socket_address.h"

addrinfo* SocketLineAddresses(const Endpoint& e, const char* kind, const char* doing, const char* hostPort,
                              bool passive, bool* anyHost) {
    HostPort where;
    if (!ParseHostPort(hostPort, where)) {
        KitWarn("COM%d: %s:%s is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier", e.port, kind,
                hostPort);
        return nullptr;
    }
    // Set before resolving; text that does not parse leaves it untouched.
    if (anyHost != nullptr) *anyHost = where.host[0] == '\0';
    const char* why = nullptr;
    addrinfo* list = ResolveHostPort(where, passive, &why);
    if (list == nullptr) KitWarn("COM%d: cannot %s %s: %s; the port has no carrier", e.port, doing, hostPort, why);
    return list;
}

bool SocketLineStart(Endpoint& e, int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // StreamClaim resets these fields, so they are set after it.
    StreamState& s = StreamClaim(e);
    s.readFd = s.writeFd = fd;
    s.ownsFds = true;
    // Flushes then send with MSG_NOSIGNAL, and DTR falling shuts the connection down.
    s.sockets = true;
    if (StreamStart(e, s, &kStreamOps)) return true;
    // StreamStart closes nothing when it fails, even with ownsFds set.
    close(fd);
    return false;
}
