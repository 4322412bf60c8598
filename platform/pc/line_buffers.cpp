#include "platform/pc/line_buffers.h"

#include "platform/host/idle.h"
#include "platform/pc/uart8250.h"

std::atomic<bool> gBusRunning{false};
std::atomic<bool> gBusLineEvent{false};
std::atomic<std::uint32_t> gBusLineEvents{0};
LineBuffers gLineBuffers[kLinePorts];

namespace {

constexpr int kChunk = 4096;  // bytes moved to or from an endpoint at a time
// Credit of a port with nothing attached: it sends into the void, as a UART
// does, so the transmitter never waits.
constexpr int kVoidRoom = kLineBufferBytes;
// How full a buffer toward the outside gets before a look is due.
constexpr int kLookAtBytes = kLineBufferBytes / 2;

// The line half's own (whoever holds the line).
struct LineOwn {
    int control = -1;          // last DTR/RTS handed to the endpoint
    std::int32_t speed = -1;   // last speed handed to the endpoint
    bool wantSend = false;     // the endpoint was full: wait until it can take more
    bool receiving = true;     // bytes came in since the last "quiet"
};

// The chip half's own (door's thread).
struct ChipOwn {
    const BusLineSide* side = nullptr;
    int lines = -1;  // last lines handed to the side
};

// The emulated UART as a chip side. A peer that honours hardware flow
// holds its bytes while RTS is low, so the line waits rather than lose.
int UartRoom(int port) {
    return (Uart8250Control(port - 1) & kControlRts) ? Uart8250ReceiveRoom(port - 1) : 0;
}
void UartReceive(int port, const std::uint8_t* b, int n) { Uart8250Receive(port - 1, b, n); }
int UartPeek(int port, std::uint8_t* b, int max) { return Uart8250PeekSent(port - 1, b, max); }
void UartTake(int port, int n) { Uart8250TakeSent(port - 1, n); }
void UartLines(int port, std::uint8_t lines) { Uart8250SetLines(port - 1, lines); }
std::uint8_t UartControl(int port) { return Uart8250Control(port - 1) & (kControlDtr | kControlRts); }
std::int32_t UartSpeed(int port) { return Uart8250Speed(port - 1); }
void UartQuiet(int port) { Uart8250CharacterTimeout(port - 1); }

constexpr BusLineSide kUartSide = {UartRoom, UartReceive, UartPeek, UartTake, UartLines, UartControl, UartSpeed, UartQuiet};

LineOwn gLineOwn[kLinePorts];
ChipOwn gChipOwn[kLinePorts];

const BusLineSide& SideOf(int port) {
    const BusLineSide* side = gChipOwn[port - 1].side;
    return side != nullptr ? *side : kUartSide;
}

// The endpoint's modem lines up to the chip side, the speed down to the
// endpoint.
void LineSignals(int port, Endpoint* e, bool* event) {
    LineBuffers& b = gLineBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    int lines = e != nullptr ? e->ops->lines(*e) : 0;
    if (lines != b.lines.load(std::memory_order_relaxed)) {
        b.lines.store(lines, std::memory_order_release);
        *event = true;
    }
    std::int32_t speed = b.speed.load(std::memory_order_acquire);
    if (e != nullptr && speed != o.speed && speed > 0) e->ops->speed(*e, speed);
    o.speed = speed;
}

// DTR/RTS down to the endpoint, after what the chip side sent: a DTR that
// falls waits for the bytes sent before it, which were on the wire already
// when the hang-up came.
void LineControl(int port, Endpoint* e) {
    LineBuffers& b = gLineBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    int control = b.control.load(std::memory_order_acquire);
    if (control == o.control) return;
    bool dtrFalls = (control & kControlDtr) == 0 && o.control >= 0 && (o.control & kControlDtr) != 0;
    if (dtrFalls && QueueCount(b.fromPc) > 0) return;
    if (e != nullptr) e->ops->control(*e, static_cast<std::uint8_t>(control));
    o.control = control;
}

// What the chip side sent goes out as far as the endpoint takes it; the
// credit follows the endpoint's room.
bool LineSend(int port, Endpoint* e, bool* event) {
    LineBuffers& b = gLineBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    bool moved = false;
    o.wantSend = false;
    for (;;) {
        int n = 0;
        const std::uint8_t* front = QueueFront(b.fromPc, &n);
        if (n == 0) break;
        int sent = e != nullptr ? e->ops->send(*e, front, n) : n;
        if (sent < 0) sent = 0;
        QueueDrop(b.fromPc, sent);
        if (sent > 0) moved = true;
        if (sent < n) {
            o.wantSend = true;
            break;
        }
    }
    int room = e == nullptr ? kVoidRoom : e->ops->sendRoom != nullptr ? e->ops->sendRoom(*e) : kVoidRoom;
    // A transmitter held back by no room waits for the endpoint as a refused
    // send does (its descriptor, its pace).
    if (room <= 0 && b.wantCredit.load()) o.wantSend = true;
    std::uint32_t allowed = b.fromPc.read.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(room);
    if (allowed != b.sendAllowed.load(std::memory_order_relaxed)) {
        b.sendAllowed.store(allowed, std::memory_order_release);
        if (b.wantCredit.load() && b.wantCredit.exchange(false)) *event = true;
    }
    return moved;
}

// Received bytes come in while RTS is up and the buffer has room.
bool LineReceive(int port, Endpoint* e, bool* event) {
    LineBuffers& b = gLineBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    int space = QueueRoom(b.toPc);
    if (e == nullptr || !(b.control.load(std::memory_order_acquire) & kControlRts) || space <= 0) return false;
    std::uint8_t in[kChunk];
    int got = 0;
    for (;;) {
        int n = e->ops->receive(*e, in, space < kChunk ? space : kChunk);
        if (n <= 0) break;
        QueuePush(b.toPc, in, n);
        got += n;
        space -= n;
        if (space <= 0 || n < kChunk) break;
    }
    if (space <= 0) b.wantRoom.store(true);
    if (got > 0) {
        o.receiving = true;
        *event = true;
        HostIdleNoteLineInput();
        return true;
    }
    if (o.receiving) {
        // The side hears "nothing more for now" once after bytes stopped.
        o.receiving = false;
        b.quiet.store(true, std::memory_order_release);
        *event = true;
    }
    return false;
}

// Sent bytes leave the side as far as the credit and the buffer allow.
bool ChipSend(int port, const BusLineSide& side, bool* news) {
    LineBuffers& b = gLineBuffers[port - 1];
    std::uint32_t written = b.fromPc.written.load(std::memory_order_relaxed);
    int credit = static_cast<int>(b.sendAllowed.load(std::memory_order_acquire) - written);
    int space = QueueRoom(b.fromPc);
    if (space < credit) credit = space;
    std::uint8_t bytes[kChunk];
    bool work = false;
    for (;;) {
        int n = credit > 0 ? side.peekSent(port, bytes, credit < kChunk ? credit : kChunk) : 0;
        if (n > 0) {
            QueuePush(b.fromPc, bytes, n);
            side.takeSent(port, n);
            credit -= n;
            work = true;
        }
        if (credit > 0 && n > 0) continue;
        // Held back by the credit: more of it is worth a wake.
        if (credit <= 0 && side.peekSent(port, bytes, 1) > 0) {
            b.wantCredit.store(true);
            *news = true;
        }
        return work;
    }
}

// Received bytes enter as the side's room allows; the side hears of a
// quiet line once the buffer is empty.
bool ChipReceive(int port, const BusLineSide& side, bool* news) {
    LineBuffers& b = gLineBuffers[port - 1];
    std::uint8_t bytes[kChunk];
    int taken = 0;
    while (QueueCount(b.toPc) > 0) {
        int roomNow = side.receiveRoom(port);
        int n = roomNow > 0 ? QueueTake(b.toPc, bytes, roomNow < kChunk ? roomNow : kChunk) : 0;
        if (n == 0) break;
        side.receive(port, bytes, n);
        taken += n;
    }
    bool work = false;
    // Room on the line for more, if the line half waits for it.
    if (taken > 0 && b.wantRoom.load(std::memory_order_relaxed) && b.wantRoom.exchange(false)) work = *news = true;
    if (QueueCount(b.toPc) == 0 && b.quiet.load(std::memory_order_acquire) && b.quiet.exchange(false) &&
        side.quiet != nullptr)
        side.quiet(port);
    return work;
}

// DTR/RTS and the speed as the side drives them, published.
bool ChipControl(int port, const BusLineSide& side, bool* news) {
    LineBuffers& b = gLineBuffers[port - 1];
    int control = side.control(port);
    std::int32_t speed = side.speed(port);
    bool work = false;
    if (control != b.control.load(std::memory_order_relaxed)) {
        b.control.store(control, std::memory_order_release);
        work = *news = true;
    }
    if (speed != b.speed.load(std::memory_order_relaxed)) {
        b.speed.store(speed, std::memory_order_release);
        work = *news = true;
    }
    return work;
}

// Power-on values written only where they differ: the records of ports a
// door never uses stay untouched, and cost it no memory.
template <typename T, typename V>
void Settle(std::atomic<T>& a, V value) {
    if (a.load(std::memory_order_relaxed) != static_cast<T>(value)) a.store(static_cast<T>(value));
}

void SettleRecord(LineOwn& o) {
    const LineOwn fresh;
    if (o.control != fresh.control || o.speed != fresh.speed || o.wantSend != fresh.wantSend ||
        o.receiving != fresh.receiving)
        o = fresh;
}

void SettleRecord(ChipOwn& c) {
    const ChipOwn fresh;
    if (c.side != fresh.side || c.lines != fresh.lines) c = fresh;
}

}  // namespace

Endpoint* LineEndpoint(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->ops != nullptr ? e : nullptr;
}

bool LinePass(bool wakeDoor) {
    LineLook look;
    bool moved = false;
    bool event = false;
    for (int port = 1; port <= kLinePorts; ++port) {
        Endpoint* e = LineEndpoint(port);
        LineSignals(port, e, &event);
        if (LineSend(port, e, &event)) moved = true;
        LineControl(port, e);
        if (LineReceive(port, e, &event)) moved = true;
    }
    if (event) {
        gBusLineEvents.fetch_add(1, std::memory_order_relaxed);
        gBusLineEvent.store(true);
        if (wakeDoor) HostIdleWake();
    }
    return moved || event;
}

bool ChipTransfer(int port, int what, bool* news) {
    ChipOwn& c = gChipOwn[port - 1];
    const BusLineSide& side = SideOf(port);
    int lines = (what & kServeLines) ? gLineBuffers[port - 1].lines.load(std::memory_order_acquire) : -1;
    if (lines >= 0 && lines != c.lines) {
        c.lines = lines;
        side.setLines(port, static_cast<std::uint8_t>(lines));
    }
    bool work = false;
    if ((what & kServeSend) && ChipSend(port, side, news)) work = true;
    if ((what & kServeReceive) && ChipReceive(port, side, news)) work = true;
    if ((what & kServeControl) && ChipControl(port, side, news)) work = true;
    return work;
}

bool ChipPass(bool* news) {
    bool work = false;
    for (int port = 1; port <= kLinePorts; ++port)
        if (ChipTransfer(port, kServeAll, news)) work = true;
    return work;
}

bool LineAnyToSend() {
    for (LineBuffers& b : gLineBuffers)
        if (QueueCount(b.fromPc) > 0) return true;
    return false;
}

bool LineAnyReceived() {
    for (LineBuffers& b : gLineBuffers)
        if (QueueCount(b.toPc) > 0) return true;
    return false;
}

bool LineBuffersPress() {
    for (LineBuffers& b : gLineBuffers)
        if (QueueCount(b.fromPc) >= kLookAtBytes || b.wantCredit.load(std::memory_order_relaxed)) return true;
    return false;
}

bool LineBufferHalfFull(int port) { return QueueCount(gLineBuffers[port - 1].fromPc) >= kLookAtBytes; }

bool ChipHoldsBytes(int port) {
    std::uint8_t byte;
    return SideOf(port).peekSent(port, &byte, 1) > 0;
}

void LineSetSide(int port, const BusLineSide* side) {
    gChipOwn[port - 1].side = side;
    gChipOwn[port - 1].lines = -1;
}

void LineBuffersReset() {
    for (int i = 0; i < kLinePorts; ++i) {
        LineBuffers& b = gLineBuffers[i];
        QueueClear(b.toPc);
        QueueClear(b.fromPc);
        Settle(b.lines, -1);
        Settle(b.quiet, false);
        Settle(b.control, 0);
        Settle(b.speed, 0);
        Settle(b.sendAllowed, 0);
        Settle(b.wantCredit, false);
        Settle(b.wantRoom, false);
        SettleRecord(gLineOwn[i]);
        SettleRecord(gChipOwn[i]);
    }
    gBusLineEvent.store(false);
}

PollPlan EndpointsPollSet(pollfd* fds, int* timeout) {
    LineLook look;
    PollPlan plan;
    for (int port = 1; port <= kLinePorts; ++port) {
        Endpoint* e = LineEndpoint(port);
        if (e == nullptr) continue;
        plan.count[port - 1] = e->ops->pollSet(*e, fds + plan.total, kEndpointPollMax, gLineOwn[port - 1].wantSend);
        plan.total += plan.count[port - 1];
        int t = e->ops->timeoutMs(*e);
        if (t >= 0 && (*timeout < 0 || t < *timeout)) *timeout = t;
    }
    return plan;
}

void EndpointsReady(const pollfd* fds, const PollPlan& plan) {
    LineLook look;
    int at = 0;
    for (int port = 1; port <= kLinePorts; ++port) {
        Endpoint* e = LineEndpoint(port);
        if (e != nullptr && plan.count[port - 1] > 0) e->ops->ready(*e, fds + at, plan.count[port - 1]);
        at += plan.count[port - 1];
    }
}
