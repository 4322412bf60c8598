// The memory endpoint: two bounded byte queues and the modem lines, under
// one lock; whatever the outside changes wakes whoever holds the line.
#include "platform/host/memory_endpoint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/host/byte_queue.h"
#include "platform/host/endpoint_wake.h"

namespace {

constexpr int kDefaultCapacity = 64 * 1024;

using Bytes = ByteRing<kDefaultCapacity>;

// Appends what fits of 'bytes' below 'capacity'; answers how many.
int Put(Bytes& q, const std::uint8_t* bytes, int n, int capacity) {
    // Takes the smaller limit because a capacity set from outside may exceed the ring. Room goes
    // negative when the capacity was lowered under what is already held: capacity 10 with 25 bytes
    // queued gives -15, and nothing is pushed.
    int room = (capacity < kDefaultCapacity ? capacity : kDefaultCapacity) - QueueCount(q);
    return room > 0 ? QueuePush(q, bytes, n < room ? n : room) : 0;
}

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
    // Both counts are stored while the lock is held, right after their queue changes, so they
    // match the queues whenever the lock is free.
    std::atomic<int> fromPcHeld{0};
    std::atomic<std::uint8_t> lines{kLineDcd | kLineCts | kLineDsr};
    std::uint8_t control = 0;
    std::int32_t speed = 0;
};

MemoryState gStates[kEndpointPorts];

MemoryState* StateOf(int port) {
    Endpoint* e = EndpointOf(port);
    // The port counts as a memory endpoint only while its state points at its own slot here; for
    // another kind the outside calls answer 0 or do nothing instead of touching stale queues.
    return e != nullptr && e->state == &gStates[port - 1] ? &gStates[port - 1] : nullptr;
}

// The bus looks at the queues on every pass and sleeps only after a last
// look, so waking it is all the outside has to do.
void Signal(MemoryState&) { EndpointsWake(); }

MemoryState& Of(Endpoint& e) { return *static_cast<MemoryState*>(e.state); }

int Receive(Endpoint& e, std::uint8_t* bytes, int max) {
    MemoryState& s = Of(e);
    // A push that lands just after this look is not lost: MemoryEndpointPush signals after storing
    // the count, and the bus looks again.
    if (s.toPcHeld.load() == 0) return 0;
    std::lock_guard<std::mutex> hold(s.lock);
    int n = QueueTake(s.toPc, bytes, max);
    s.toPcHeld.store(QueueCount(s.toPc));
    if (n > 0) s.moved.notify_all();
    return n;
}

int Send(Endpoint& e, const std::uint8_t* bytes, int count) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int n = Put(s.fromPc, bytes, count, s.fromPcCapacity);
    s.fromPcHeld.store(QueueCount(s.fromPc));
    if (n > 0) s.moved.notify_all();
    return n;
}

int SendRoom(Endpoint& e) {
    MemoryState& s = Of(e);
    std::lock_guard<std::mutex> hold(s.lock);
    int room = s.fromPcCapacity - QueueCount(s.fromPc);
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

// There is no descriptor to poll; changes from the outside reach the bus through EndpointsWake.
int PollSet(Endpoint&, pollfd*, int, bool) { return 0; }

void Ready(Endpoint&, const pollfd*, int) {}

int TimeoutMs(Endpoint&) { return -1; }

void Restore(Endpoint&) {}

void Close(Endpoint&) {}

// The order must follow the fields of EndpointOps. Restore and Close share a signature, as do
// TimeoutMs and SendRoom, so a swap within either pair would still compile.
constexpr EndpointOps kMemoryOps = {Receive, Send, Lines, Control, Speed, PollSet, Ready, TimeoutMs, Restore, Close, SendRoom};

}  // namespace

// Needs e.port already set, as it picks the slot. The slot outlives an attachment, so bytes,
// capacities, lines and speed from an earlier one are reset here.
bool EndpointOpenMemory(Endpoint& e) {
    MemoryState& s = gStates[e.port - 1];
    {
        std::lock_guard<std::mutex> hold(s.lock);
        QueueClear(s.toPc);
        QueueClear(s.fromPc);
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
    // The port must be back before EndpointOpenMemory, which indexes by it; the options are
    // carried over because the wipe cleared them too.
    e->port = port;
    e->options = options;
    EndpointOpenMemory(*e);
    EndpointsWake();
    return e;
}

int MemoryEndpointPush(int port, const std::uint8_t* bytes, int count) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        n = Put(s->toPc, bytes, count, s->toPcCapacity);
        s->toPcHeld.store(QueueCount(s->toPc));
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
        n = QueueTake(s->fromPc, bytes, max);
        s->fromPcHeld.store(QueueCount(s->fromPc));
    }
    // Taken bytes leave room, which a PC transmitter held up by a full queue may be waiting for.
    if (n > 0) Signal(*s);
    return n;
}

int MemoryEndpointTakeWaiting(int port, std::uint8_t* bytes, int max, int timeoutMs) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    {
        std::unique_lock<std::mutex> hold(s->lock);
        // The wait's result is not needed: after a timeout the take below answers whatever is
        // there, perhaps 0. The lock is let go first because MemoryEndpointTake locks it again and
        // std::mutex is not recursive.
        s->moved.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return QueueCount(s->fromPc) > 0; });
    }
    return MemoryEndpointTake(port, bytes, max);
}

int MemoryEndpointPushWaiting(int port, const std::uint8_t* bytes, int count, int timeoutMs) {
    MemoryState* s = StateOf(port);
    if (s == nullptr) return 0;
    {
        std::unique_lock<std::mutex> hold(s->lock);
        // One free byte ends the wait, not room for all of 'count': with capacity 8 and 7 held, a
        // push of 5 fits 1, and the caller must send the other 4 again.
        s->moved.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                          [&] { return QueueCount(s->toPc) < s->toPcCapacity; });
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
    // Replaces the whole set: passing kLineCts alone also turns DCD, DSR and RI off.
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
        // A capacity below 1 becomes 1, as a queue with no room could never pass a byte. Bytes
        // held beyond a lowered capacity stay until taken.
        s->toPcCapacity = toPc > 0 ? toPc : 1;
        s->fromPcCapacity = fromPc > 0 ? fromPc : 1;
    }
    Signal(*s);
}
