// The memory endpoint: two bounded byte queues and the modem lines, under
// one lock, and an event descriptor that wakes the bus thread whenever the
// outside changed something.
#include "platform/host/memory_endpoint.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <mutex>

namespace {

constexpr int kDefaultCapacity = 64 * 1024;

struct MemoryState {
    std::mutex lock;
    std::deque<std::uint8_t> toPc;    // guarded by lock
    std::deque<std::uint8_t> fromPc;  // guarded by lock
    int toPcCapacity = kDefaultCapacity;
    int fromPcCapacity = kDefaultCapacity;
    std::uint8_t lines = kLineDcd | kLineCts | kLineDsr;
    std::uint8_t control = 0;
    std::int32_t speed = 0;
    int event = -1;  // readable while the outside changed something
};

MemoryState gStates[kEndpointPorts];

MemoryState* StateOf(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->state == &gStates[port - 1] ? &gStates[port - 1] : nullptr;
}

void Signal(MemoryState& s) {
    std::uint64_t one = 1;
    ssize_t n = write(s.event, &one, sizeof one);
    (void)n;
    BusWake();
}

MemoryState& Of(Endpoint& e) { return *static_cast<MemoryState*>(e.state); }

int Receive(Endpoint& e, std::uint8_t* bytes, int max) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int n = 0;
    while (n < max && !s.toPc.empty()) {
        bytes[n++] = s.toPc.front();
        s.toPc.pop_front();
    }
    return n;
}

int Send(Endpoint& e, const std::uint8_t* bytes, int count) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int n = 0;
    while (n < count && static_cast<int>(s.fromPc.size()) < s.fromPcCapacity) s.fromPc.push_back(bytes[n++]);
    return n;
}

std::uint8_t Lines(Endpoint& e) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    return s.lines;
}

void Control(Endpoint& e, std::uint8_t mcr) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    s.control = mcr & (kControlDtr | kControlRts);
}

void Speed(Endpoint& e, std::int32_t bps) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    s.speed = bps;
}

int PollSet(Endpoint& e, pollfd* fds, int max, bool) {
    if (max < 1) return 0;
    fds[0] = pollfd{Of(e).event, POLLIN, 0};
    return 1;
}

void Ready(Endpoint& e, const pollfd*, int) {
    std::uint64_t count = 0;
    ssize_t n = read(Of(e).event, &count, sizeof count);
    (void)n;
}

int TimeoutMs(Endpoint&) { return -1; }

void Restore(Endpoint&) {}

void Close(Endpoint& e) {
    MemoryState& s = Of(e);
    if (s.event >= 0) close(s.event);
    s.event = -1;
}

constexpr EndpointOps kMemoryOps = {Receive, Send, Lines, Control, Speed, PollSet, Ready, TimeoutMs, Restore, Close};

}  // namespace

bool EndpointOpenMemory(Endpoint& e) {
    MemoryState& s = gStates[e.port - 1];
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.toPc.clear();
        s.fromPc.clear();
        s.toPcCapacity = kDefaultCapacity;
        s.fromPcCapacity = kDefaultCapacity;
        s.lines = kLineDcd | kLineCts | kLineDsr;
        s.control = 0;
        s.speed = 0;
        if (s.event < 0) s.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    e.ops = &kMemoryOps;
    e.state = &s;
    return true;
}

Endpoint* MemoryEndpointAttach(int port) {
    Endpoint* e = EndpointOf(port);
    if (e == nullptr) return nullptr;
    if (e->ops != nullptr && e->ops->close != nullptr && e->state != &gStates[port - 1]) e->ops->close(*e);
    EndpointOptions options = e->options;
    *e = Endpoint();
    e->port = port;
    e->options = options;
    EndpointOpenMemory(*e);
    BusWake();
    return e;
}

int MemoryEndpointPush(int port, const std::uint8_t* bytes, int count) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        while (n < count && static_cast<int>(s->toPc.size()) < s->toPcCapacity) s->toPc.push_back(bytes[n++]);
    }
    if (n > 0) Signal(*s);
    return n;
}

int MemoryEndpointTake(int port, std::uint8_t* bytes, int max) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        while (n < max && !s->fromPc.empty()) {
            bytes[n++] = s->fromPc.front();
            s->fromPc.pop_front();
        }
    }
    if (n > 0) Signal(*s);
    return n;
}

int MemoryEndpointPending(int port) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return static_cast<int>(s->fromPc.size());
}

void MemoryEndpointSetLines(int port, std::uint8_t lines) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->lines = lines & (kLineCts | kLineDsr | kLineRi | kLineDcd);
    }
    Signal(*s);
}

std::uint8_t MemoryEndpointControl(int port) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->control;
}

std::int32_t MemoryEndpointSpeed(int port) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->speed;
}

void MemoryEndpointSetCapacity(int port, int toPc, int fromPc) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->toPcCapacity = toPc > 0 ? toPc : 1;
        s->fromPcCapacity = fromPc > 0 ? fromPc : 1;
    }
    Signal(*s);
}
