// The memory endpoint: two bounded byte queues and the modem lines, under
// one lock; whatever the outside changes wakes whoever holds the line.
#include "platform/host/memory_endpoint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

constexpr int kDefaultCapacity = 64 * 1024;

// Bytes queued one way, copied in and out in blocks (the lock is held for
// as short a time as a copy takes). Holds at most kDefaultCapacity.
struct Bytes {
    std::uint8_t bytes[kDefaultCapacity];
    int head = 0;
    int count = 0;
    int size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() { head = count = 0; }
    // Appends up to 'n', as far as 'capacity' allows; answers how many.
    int Put(const std::uint8_t* from, int n, int capacity) {
        if (capacity > kDefaultCapacity) capacity = kDefaultCapacity;
        int room = capacity - count;
        if (n > room) n = room;
        for (int done = 0; done < n;) {
            int at = (head + count) % kDefaultCapacity;
            int piece = n - done < kDefaultCapacity - at ? n - done : kDefaultCapacity - at;
            std::memcpy(bytes + at, from + done, static_cast<std::size_t>(piece));
            done += piece;
            count += piece;
        }
        return n > 0 ? n : 0;
    }
    int Get(std::uint8_t* to, int max) {
        int n = max < count ? max : count;
        for (int done = 0; done < n;) {
            int piece = n - done < kDefaultCapacity - head ? n - done : kDefaultCapacity - head;
            std::memcpy(to + done, bytes + head, static_cast<std::size_t>(piece));
            done += piece;
            head = (head + piece) % kDefaultCapacity;
            count -= piece;
        }
        return n > 0 ? n : 0;
    }
};

struct MemoryState {
    std::mutex lock;
    // The line took or gave bytes: a caller waiting for them looks again.
    std::condition_variable moved;
    Bytes toPc;    // guarded by lock
    Bytes fromPc;  // guarded by lock
    int toPcCapacity = kDefaultCapacity;
    int fromPcCapacity = kDefaultCapacity;
    // Held counts and the lines, readable without the lock: the bus looks
    // on every pass and the outside may poll in a loop, and neither should
    // take the lock from the other to find nothing.
    std::atomic<int> toPcHeld{0};
    std::atomic<int> fromPcHeld{0};
    std::atomic<std::uint8_t> lines{kLineDcd | kLineCts | kLineDsr};
    std::uint8_t control = 0;
    std::int32_t speed = 0;
};

MemoryState gStates[kEndpointPorts];

MemoryState* StateOf(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->state == &gStates[port - 1] ? &gStates[port - 1] : nullptr;
}

// The bus looks at the queues on every pass and sleeps only after a last
// look, so waking it is all the outside has to do.
void Signal(MemoryState&) { BusWake(); }

MemoryState& Of(Endpoint& e) { return *static_cast<MemoryState*>(e.state); }

int Receive(Endpoint& e, std::uint8_t* bytes, int max) {
    MemoryState& s = Of(e);
    if (s.toPcHeld.load() == 0) return 0;
    std::lock_guard<std::mutex> hold(s.lock);
    int n = s.toPc.Get(bytes, max);
    s.toPcHeld.store(static_cast<int>(s.toPc.size()));
    if (n > 0) s.moved.notify_all();
    return n;
}

int Send(Endpoint& e, const std::uint8_t* bytes, int count) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int n = s.fromPc.Put(bytes, count, s.fromPcCapacity);
    s.fromPcHeld.store(static_cast<int>(s.fromPc.size()));
    if (n > 0) s.moved.notify_all();
    return n;
}

int SendRoom(Endpoint& e) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int room = s.fromPcCapacity - static_cast<int>(s.fromPc.size());
    return room > 0 ? room : 0;
}

std::uint8_t Lines(Endpoint& e) { return Of(e).lines.load(); }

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

int PollSet(Endpoint&, pollfd*, int, bool) { return 0; }

void Ready(Endpoint&, const pollfd*, int) {}

int TimeoutMs(Endpoint&) { return -1; }

void Restore(Endpoint&) {}

void Close(Endpoint&) {}

constexpr EndpointOps kMemoryOps = {Receive, Send, Lines, Control, Speed, PollSet, Ready, TimeoutMs, Restore, Close, SendRoom};

}  // namespace

bool EndpointOpenMemory(Endpoint& e) {
    MemoryState& s = gStates[e.port - 1];
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.toPc.clear();
        s.fromPc.clear();
        s.toPcHeld.store(0);
        s.fromPcHeld.store(0);
        s.toPcCapacity = kDefaultCapacity;
        s.fromPcCapacity = kDefaultCapacity;
        s.lines.store(kLineDcd | kLineCts | kLineDsr);
        s.control = 0;
        s.speed = 0;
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
        n = s->toPc.Put(bytes, count, s->toPcCapacity);
        s->toPcHeld.store(static_cast<int>(s->toPc.size()));
    }
    if (n > 0) Signal(*s);
    return n;
}

int MemoryEndpointTake(int port, std::uint8_t* bytes, int max) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    if (s->fromPcHeld.load() == 0) return 0;
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        n = s->fromPc.Get(bytes, max);
        s->fromPcHeld.store(static_cast<int>(s->fromPc.size()));
    }
    if (n > 0) Signal(*s);
    return n;
}

int MemoryEndpointTakeWaiting(int port, std::uint8_t* bytes, int max, int timeoutMs) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    {
        std::unique_lock<std::mutex> hold(s->lock);
        s->moved.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !s->fromPc.empty(); });
    }
    return MemoryEndpointTake(port, bytes, max);
}

int MemoryEndpointPushWaiting(int port, const std::uint8_t* bytes, int count, int timeoutMs) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    {
        std::unique_lock<std::mutex> hold(s->lock);
        s->moved.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                          [&] { return static_cast<int>(s->toPc.size()) < s->toPcCapacity; });
    }
    return MemoryEndpointPush(port, bytes, count);
}

int MemoryEndpointPending(int port) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    return s->fromPcHeld.load();
}

void MemoryEndpointSetLines(int port, std::uint8_t lines) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return;
    s->lines.store(lines & (kLineCts | kLineDsr | kLineRi | kLineDcd));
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
