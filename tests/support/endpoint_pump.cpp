/*
 * Drives an endpoint through its table of operations on the test's own thread, and offers plain
 * descriptor and port helpers for the other side of a connection. OpenEndpoint comes first. Each
 * PumpOnce then moves bytes out of toSend and into received, and PumpUntil repeats it until a
 * condition holds or time runs out.
 */
#include "support/endpoint_pump.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

Endpoint* OpenEndpoint(int port, const EndpointOptions& options, const std::function<bool(Endpoint&)>& open) {
    Endpoint* e = EndpointOf(port);
    *e = Endpoint();
    e->port = port;
    e->options = options;
    return open(*e) ? e : nullptr;
}

void PumpOnce(EndpointPump& pump, int waitMs) {
    Endpoint& e = *pump.endpoint;
    pollfd fds[kEndpointPollMax];
    bool wantSend = !pump.toSend.empty();
    // Sending is tried before pollSet so that wantSend says whether bytes are still left over
    // after this attempt.
    if (wantSend) {
        int n = e.ops->send(e, reinterpret_cast<const std::uint8_t*>(pump.toSend.data()), static_cast<int>(pump.toSend.size()));
        pump.toSend.erase(0, static_cast<std::size_t>(n));
        wantSend = !pump.toSend.empty();
    }
    int count = e.ops->pollSet(e, fds, kEndpointPollMax, wantSend);
    int timeout = e.ops->timeoutMs(e);
    // A negative timeout would let poll sleep without end. With waitMs 20, both -1 and 50 become
    // 20, while 5 stays 5.
    if (timeout < 0 || timeout > waitMs) timeout = waitMs;
    if (poll(fds, static_cast<nfds_t>(count), timeout) > 0) e.ops->ready(e, fds, count);
    std::uint8_t byte = 0;
    while (e.ops->receive(e, &byte, 1) == 1) pump.received.push_back(static_cast<char>(byte));
}

bool PumpUntil(EndpointPump& pump, const std::function<bool()>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpOnce(pump);
    }
    return true;
}

bool PumpUntilReceived(EndpointPump& pump, std::size_t bytes, int timeoutMs) {
    return PumpUntil(pump, [&] { return pump.received.size() >= bytes; }, timeoutMs);
}

bool Carrier(Endpoint& e) { return (e.ops->lines(e) & kLineDcd) != 0; }

void CloseEndpoints() { EndpointsClose(); }

std::string ReadFor(int fd, std::size_t bytes, int timeoutMs) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < bytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A poll that timed out or was interrupted goes round again, and the time left decides
        // whether to stop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // End of file or an error returns what came so far. The result can also exceed 'bytes',
        // since one read takes up to 4096.
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            // When nothing could be written, waits up to a second for room, then gives up with the
            // rest unsent.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        }
    }
}

int FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address asks for port 0, so the system picks a free port and getsockname tells
    // which.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}
