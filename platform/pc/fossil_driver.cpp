// The resident FOSSIL driver of the emulated PC. It answers functions 00h,
// 02h, 03h, 04h, 09h, 0Ah and 19h for ports 0 to 3 with buffers of its own;
// the UARTs and the kit's UART driver play no part in it. Whoever serves the
// line (the bus thread) moves the bytes between its buffers and the port's
// endpoint; the main thread's interrupt 14h calls and that thread share the
// buffers under one lock per port.
#include "platform/pc/fossil_driver.h"

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/fossil.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/settings.h"

namespace {

constexpr std::uint16_t kSignature = 0x1954;
constexpr std::uint16_t kAnyPort = 0x00FF;
// Line status (AH) and modem status (AL) bits of functions 00h and 03h.
constexpr std::uint8_t kReceiveReady = 0x01;
constexpr std::uint8_t kOverrun = 0x02;
constexpr std::uint8_t kRoomToSend = 0x20;
constexpr std::uint8_t kSendEmpty = 0x40;
constexpr std::uint8_t kTimeout = 0x80;
constexpr std::uint8_t kModemAlwaysSet = 0x08;
// How long a block write with a full buffer, or a wait for a character
// between checks of the carrier, waits for the line.
constexpr int kLineWaitMs = 20;

// Speeds of the codes in bits 7 to 5 of function 00h's AL.
constexpr std::int32_t kSpeeds[8] = {19200, 38400, 57600, 76800, 115200, 2400, 4800, 9600};

template <int N>
struct Ring {
    std::uint8_t bytes[N];
    int head = 0;  // next to take
    int count = 0;
    int Room() const { return N - count; }
    void Put(std::uint8_t b) {
        bytes[(head + count) % N] = b;
        ++count;
    }
    std::uint8_t Take() {
        std::uint8_t b = bytes[head];
        head = (head + 1) % N;
        --count;
        return b;
    }
    // The queued bytes that lie in one piece from the head.
    int Contiguous() const { return head + count <= N ? count : N - head; }
    void Drop(int n) {
        head = (head + n) % N;
        count -= n;
    }
    void Clear() { head = count = 0; }
};

struct FossilPort {
    std::mutex lock;
    std::condition_variable changed;           // received, sent or lines moved
    Ring<kFossilReceiveBufferSize> received;   // guarded by lock
    Ring<kFossilTransmitBufferSize> transmit;  // guarded by lock
    std::uint8_t lines = 0;                    // kLine* bits; guarded by lock
    bool owned = false;                        // guarded by lock
    // DTR and RTS, and the speed, for whoever serves the line to hand on;
    // guarded by lock.
    bool controlChanged = false;
    std::int32_t speed = 0;                    // 0: not changed since handed on
};

FossilPort gPorts[kFossilPorts];
// Main thread only, like the calls themselves.
bool gResident = true;
std::uint16_t gSignature = kSignature;
FossilCall gLog[kFossilLogMax];
int gLogCount = 0;

// Whether a bus thread moves the bytes; until then each call does it.
bool BusServes() { return false; }

Endpoint* LineOf(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->ops != nullptr ? e : nullptr;
}

// Caller holds p.lock.
bool MoveLocked(FossilPort& p, Endpoint& e) {
    if (p.controlChanged) e.ops->control(e, kControlDtr | kControlRts);
    p.controlChanged = false;
    if (p.speed != 0) e.ops->speed(e, p.speed);
    p.speed = 0;
    bool arrived = false;
    while (p.received.Room() > 0) {
        std::uint8_t in[256];
        int want = p.received.Room() < static_cast<int>(sizeof in) ? p.received.Room() : static_cast<int>(sizeof in);
        int n = e.ops->receive(e, in, want);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) p.received.Put(in[i]);
        arrived = true;
    }
    while (p.transmit.count > 0) {
        int n = e.ops->send(e, p.transmit.bytes + p.transmit.head, p.transmit.Contiguous());
        if (n <= 0) break;
        p.transmit.Drop(n);
    }
    std::uint8_t lines = e.ops->lines(e);
    if (lines != p.lines) arrived = true;
    p.lines = lines;
    return arrived;
}

// Without a bus thread the call itself serves the line: it waits up to
// 'waitMs' for the endpoint's descriptors, lets it take in what is ready
// and moves the bytes. Caller holds p.lock.
void ServeLocked(FossilPort& p, int port, int waitMs) {
    Endpoint* e = LineOf(port);
    if (e == nullptr) {
        p.lines = 0;
        return;
    }
    pollfd fds[kEndpointPollMax];
    int n = e->ops->pollSet(*e, fds, kEndpointPollMax, p.transmit.count > 0);
    int timeout = waitMs;
    int endpointTimeout = e->ops->timeoutMs(*e);
    if (endpointTimeout >= 0 && endpointTimeout < timeout) timeout = endpointTimeout;
    if (n > 0 || timeout > 0) poll(fds, static_cast<nfds_t>(n), timeout);
    e->ops->ready(*e, fds, n);
    MoveLocked(p, *e);
}

void Refresh(FossilPort& p, int port) {
    if (!BusServes()) ServeLocked(p, port, 0);
}

// Waits up to 'ms' for the line to move; caller holds 'hold' on p.lock.
void WaitLine(FossilPort& p, int port, std::unique_lock<std::mutex>& hold, int ms) {
    if (BusServes()) {
        p.changed.wait_for(hold, std::chrono::milliseconds(ms));
    } else {
        ServeLocked(p, port, ms);
    }
}

// The port's line side becomes the driver's, with DTR and RTS raised.
void Own(FossilPort& p) {
    if (p.owned) return;
    p.owned = true;
    p.controlChanged = true;
}

// AH line status, AL modem status; caller holds p.lock.
std::uint16_t StatusLocked(const FossilPort& p) {
    std::uint8_t ah = 0;
    if (p.received.count > 0) ah |= kReceiveReady;
    if (p.transmit.Room() > 0) ah |= kRoomToSend;
    if (p.transmit.count == 0) ah |= kSendEmpty;
    std::uint8_t al = static_cast<std::uint8_t>(kModemAlwaysSet | (p.lines & (kLineCts | kLineDsr | kLineRi | kLineDcd)));
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t Initialise(FossilPort& p, int port, std::uint8_t al) {
    std::unique_lock<std::mutex> hold(p.lock);
    Own(p);
    p.speed = kSpeeds[al >> 5];
    Refresh(p, port);
    return StatusLocked(p);
}

std::uint16_t ReceiveWaiting(FossilPort& p, int port) {
    std::unique_lock<std::mutex> hold(p.lock);
    Refresh(p, port);
    // A resident driver waits for ever; this one stops waiting when the
    // carrier goes, with the timeout bit, so that a door cannot hang on a
    // line nobody is on any more.
    while (p.received.count == 0) {
        if ((p.lines & kLineDcd) == 0) return static_cast<std::uint16_t>(kTimeout << 8);
        WaitLine(p, port, hold, kLineWaitMs);
    }
    return p.received.Take();
}

std::uint16_t WriteBlock(FossilPort& p, int port, const std::uint8_t* bytes, std::uint16_t count) {
    std::unique_lock<std::mutex> hold(p.lock);
    Refresh(p, port);
    // A full buffer waits a little for the line rather than spinning the
    // caller through call after call.
    if (count > 0 && p.transmit.Room() == 0 && (p.lines & kLineDcd) != 0) WaitLine(p, port, hold, kLineWaitMs);
    int taken = 0;
    if (bytes != nullptr)
        while (taken < count && p.transmit.Room() > 0) p.transmit.Put(bytes[taken++]);
    Refresh(p, port);
    return static_cast<std::uint16_t>(taken);
}

}  // namespace

void FossilDriverStart() {
    static const char* const kChoices[] = {"resident", "absent", nullptr};
    gResident = std::strcmp(SettingChoice("FOSSIL", kChoices, "resident"), "resident") == 0;
    gSignature = kSignature;
    gLogCount = 0;
    for (FossilPort& p : gPorts) {
        std::lock_guard<std::mutex> hold(p.lock);
        p.received.Clear();
        p.transmit.Clear();
        p.lines = 0;
        p.owned = false;
        p.controlChanged = false;
        p.speed = 0;
    }
}

void FossilDriverSetResident(bool resident) { gResident = resident; }

void FossilDriverSetSignature(std::uint16_t signature) { gSignature = signature; }

int FossilDriverLogCount() { return gLogCount; }
const FossilCall& FossilDriverLogEntry(int index) { return gLog[index < 0 ? 0 : index % kFossilLogMax]; }
void FossilDriverLogClear() { gLogCount = 0; }

namespace {

std::uint16_t Answer(const SerialRegisters& regs) {
    // No driver: nothing answers, no signature, no carrier, no data.
    if (!gResident) return 0;
    std::uint8_t function = static_cast<std::uint8_t>(regs.ax >> 8);
    if (function == 0x04 && regs.dx == kAnyPort) return gSignature;
    if (regs.dx >= kFossilPorts) return 0;
    int port = regs.dx + 1;
    FossilPort& p = gPorts[regs.dx];
    switch (function) {
        case 0x00:
            return Initialise(p, port, static_cast<std::uint8_t>(regs.ax & 0xFF));
        case 0x02:
            return ReceiveWaiting(p, port);
        case 0x03: {
            std::lock_guard<std::mutex> hold(p.lock);
            Refresh(p, port);
            return StatusLocked(p);
        }
        case 0x04: {
            std::lock_guard<std::mutex> hold(p.lock);
            Own(p);
            Refresh(p, port);
            return gSignature;
        }
        case 0x09: {
            std::lock_guard<std::mutex> hold(p.lock);
            p.transmit.Clear();
            return 0;
        }
        case 0x0A: {
            std::lock_guard<std::mutex> hold(p.lock);
            p.received.Clear();
            return 0;
        }
        case 0x19:
            return WriteBlock(p, port, regs.esDi, regs.cx);
        default:
            return 0;
    }
}

}  // namespace

std::uint16_t SerialServiceCall(const SerialRegisters& regs) {
    std::uint16_t answer = Answer(regs);
    if (gLogCount < kFossilLogMax) {
        FossilCall& c = gLog[gLogCount++];
        c.ax = regs.ax;
        c.cx = regs.cx;
        c.dx = regs.dx;
        c.answer = answer;
        c.blockLength = 0;
        if ((regs.ax >> 8) == 0x19 && regs.esDi != nullptr)
            while (c.blockLength < regs.cx && c.blockLength < kFossilLogBlockMax) {
                c.block[c.blockLength] = regs.esDi[c.blockLength];
                ++c.blockLength;
            }
    }
    return answer;
}

bool FossilDriverOwns(int port) {
    if (port < 1 || port > kFossilPorts) return false;
    FossilPort& p = gPorts[port - 1];
    std::lock_guard<std::mutex> hold(p.lock);
    return p.owned;
}

bool FossilDriverMove(int port) {
    Endpoint* e = LineOf(port);
    if (port < 1 || port > kFossilPorts || e == nullptr) return false;
    FossilPort& p = gPorts[port - 1];
    bool arrived;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        arrived = MoveLocked(p, *e);
    }
    p.changed.notify_all();
    // The door may be asleep in its idle wait; a byte or a carrier change
    // must be seen at once.
    if (arrived) HostIdleWake();
    return arrived;
}

bool FossilDriverWantsSend(int port) {
    if (port < 1 || port > kFossilPorts) return false;
    FossilPort& p = gPorts[port - 1];
    std::lock_guard<std::mutex> hold(p.lock);
    return p.transmit.count > 0;
}

void FossilDriverFinish(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int port = 1; port <= kFossilPorts; ++port) {
        FossilPort& p = gPorts[port - 1];
        std::unique_lock<std::mutex> hold(p.lock);
        if (!p.owned) continue;
        Refresh(p, port);
        while (p.transmit.count > 0 && (p.lines & kLineDcd) != 0 && std::chrono::steady_clock::now() < until)
            WaitLine(p, port, hold, kLineWaitMs);
    }
}
