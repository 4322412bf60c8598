// The bus thread and the line-side switch of every COM port.
#include "platform/pc/bus.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/settings.h"
#include "platform/pc/bus_wake.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr int kPorts = kEndpointPorts;
constexpr int kChunk = 256;  // bytes moved per call to an endpoint
constexpr auto kSpin = std::chrono::microseconds(200);
// Idle looks of the spin between two time-slice releases: a pause is far
// cheaper than a system call while the other side is about to answer.
constexpr int kPausesPerYield = 64;

// The emulated UART as a line side. A peer that honours hardware flow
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

struct PortLine {
    const BusLineSide* side = &kUartSide;
    int lines = -1;            // last lines handed to the side; -1 before the first
    int control = -1;          // last DTR/RTS handed to the endpoint
    std::int32_t speed = -1;   // last speed handed to the endpoint
    bool wantSend = false;     // the endpoint was full: wait until it can take more
    bool receiving = true;     // bytes came in since the side last heard "quiet"
};

PortLine gLines[kPorts];

std::atomic<bool> gRunning{false};
std::atomic<bool> gStop{false};
std::thread gThread;
// Bytes moved by BusServeNow while the interrupt routine ran.
bool gServedInRoutine = false;

Endpoint* EndpointFor(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->ops != nullptr ? e : nullptr;
}

// What BusFromPc and BusToPc do for one port, with the modem lines, DTR/RTS
// and speed between the side and the endpoint, in two holds of the
// PC lock instead of six: the pass runs once per byte while bytes move, and
// the lock is what the door's own accesses wait for. Answers whether
// anything moved or the carrier changed.
bool Transfer(int port) {
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    int lines = e != nullptr ? e->ops->lines(*e) : 0;
    std::uint8_t out[kChunk];
    int waiting;
    int room = 0;
    int control;
    std::int32_t speed;
    bool carrierChanged = false;
    {
        PcHold hold;
        waiting = p.side->peekSent(port, out, kChunk);
        if (e != nullptr) room = p.side->receiveRoom(port);
        if (lines != p.lines) {
            carrierChanged = p.lines < 0 || ((lines ^ p.lines) & kLineDcd);
            p.lines = lines;
            p.side->setLines(port, static_cast<std::uint8_t>(lines));
        }
        control = p.side->control(port);
        speed = p.side->speed(port);
    }
    if (e != nullptr && control != p.control) e->ops->control(*e, static_cast<std::uint8_t>(control));
    if (e != nullptr && speed != p.speed && speed > 0) e->ops->speed(*e, speed);
    p.control = control;
    p.speed = speed;

    int sent = 0;
    if (waiting > 0) {
        // A port with nothing attached sends into the void, as a UART does.
        sent = e != nullptr ? e->ops->send(*e, out, waiting) : waiting;
        p.wantSend = sent < waiting;
        if (sent < 0) sent = 0;
    }
    std::uint8_t in[kChunk];
    int received = room > 0 ? e->ops->receive(*e, in, room < kChunk ? room : kChunk) : 0;
    if (received < 0) received = 0;
    // The side hears "nothing more for now" once after bytes stopped.
    bool quiet = room > 0 && received == 0 && p.receiving && p.side->quiet != nullptr;
    if (room > 0) p.receiving = received > 0;
    if (sent > 0 || received > 0 || quiet) {
        PcHold hold;
        if (sent > 0) p.side->takeSent(port, sent);
        if (received > 0) p.side->receive(port, in, received);
        if (quiet) p.side->quiet(port);
    }
    return sent > 0 || received > 0 || carrierChanged;
}

// A spinning pass looks only at ports with an endpoint; a port with none
// is looked at on every wake and before every sleep.
bool Pass(bool spinning = false) {
    bool moved = false;
    for (int port = 1; port <= kPorts; ++port) {
        if (spinning && EndpointFor(port) == nullptr && gLines[port - 1].side == &kUartSide) continue;
        if (Transfer(port)) moved = true;
    }
    bool wakeDoor = moved;
    if (CpuDeliver() > 0) moved = true;
    // What the routine took in or sent on its own the door may wait for too.
    if (gServedInRoutine) {
        gServedInRoutine = false;
        wakeDoor = true;
    }
    // The door may be waiting for a byte, for room, or for the carrier.
    if (wakeDoor) HostIdleWake();
    return moved;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void Drain(int fd) {
    std::uint64_t count = 0;
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
}

void Sleep() {
    pollfd fds[1 + kPorts * kEndpointPollMax];
    int first[kPorts] = {};
    int count[kPorts] = {};
    int n = 0;
    fds[n++] = pollfd{BusWakeFd(), POLLIN, 0};
    int timeout = -1;
    for (int port = 1; port <= kPorts; ++port) {
        Endpoint* e = EndpointFor(port);
        first[port - 1] = n;
        if (e == nullptr) continue;
        count[port - 1] = e->ops->pollSet(*e, fds + n, kEndpointPollMax, gLines[port - 1].wantSend);
        n += count[port - 1];
        int t = e->ops->timeoutMs(*e);
        if (t >= 0 && (timeout < 0 || t < timeout)) timeout = t;
    }
    int ready = poll(fds, static_cast<nfds_t>(n), timeout);
    if (ready < 0) return;
    if (fds[0].revents & POLLIN) Drain(fds[0].fd);
    for (int port = 1; port <= kPorts; ++port) {
        Endpoint* e = EndpointFor(port);
        if (e != nullptr && count[port - 1] > 0) e->ops->ready(*e, fds + first[port - 1], count[port - 1]);
    }
}

void Run() {
    // Signals are the main thread's, except a fault this thread raises
    // itself: blocked, it would kill the door without the one way out.
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    BusWakeOnBusThread();
    while (!gStop.load()) {
        BusWakeSleeping(false);
        // While bytes flow the other side answers within microseconds; a
        // short spin before sleeping saves a wake per byte.
        // The spin is timed from the first idle look after a move, so a pass
        // that moves reads no clock.
        auto last = std::chrono::steady_clock::now();
        bool first = true;
        bool moving = false;
        int idleLooks = 0;
        while (!gStop.load()) {
            bool moved = Pass(!first);
            first = false;
            if (moved) {
                moving = true;
            } else if (moving) {
                moving = false;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > kSpin) {
                break;
            } else if (++idleLooks % kPausesPerYield == 0) {
                std::this_thread::yield();
            } else {
                Pause();
            }
        }
        // Announce the sleep, then look once more: whatever the main line
        // changed before it saw the announcement is found here.
        BusWakeSleeping(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (gStop.load() || Pass()) continue;
        Sleep();
    }
    BusWakeSleeping(false);
}


struct PowerOn {
    PowerOn() { PcReset(); }
} gPowerOn;

}  // namespace

void BusSetLineSide(int port, const BusLineSide* side) {
    if (port < 1 || port > kPorts) return;
    PcHold hold;
    gLines[port - 1].side = side != nullptr ? side : &kUartSide;
    gLines[port - 1].lines = -1;
    gLines[port - 1].receiving = true;
}

void BusServeNow(int port) {
    if (!BusWakeIsBusThread() || port < 1 || port > kPorts) return;
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    if (p.side != &kUartSide || e == nullptr) return;
    std::uint8_t bytes[kUartFifoDepth];
    if (!p.wantSend) {
        int waiting = UartPeek(port, bytes, kUartFifoDepth);
        if (waiting > 0) {
            int sent = e->ops->send(*e, bytes, waiting);
            p.wantSend = sent < waiting;
            if (sent > 0) {
                UartTake(port, sent);
                gServedInRoutine = true;
            }
        }
    }
    // Room counts only once the routine has read the last byte and chosen
    // RTS for it, as on a pass of the bus.
    int room = UartRoom(port);
    if (room <= 0) return;
    int received = e->ops->receive(*e, bytes, room < kUartFifoDepth ? room : kUartFifoDepth);
    if (received <= 0) return;
    UartReceive(port, bytes, received);
    p.receiving = true;
    gServedInRoutine = true;
}

int BusToPc(int port) {
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    if (e == nullptr) return 0;
    int room;
    {
        PcHold hold;
        room = p.side->receiveRoom(port);
    }
    if (room <= 0) return 0;
    std::uint8_t bytes[kChunk];
    int n = e->ops->receive(*e, bytes, room < kChunk ? room : kChunk);
    PcHold hold;
    if (n > 0) {
        p.side->receive(port, bytes, n);
    } else if (p.side->quiet != nullptr) {
        p.side->quiet(port);
    }
    return n > 0 ? n : 0;
}

int BusFromPc(int port) {
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    std::uint8_t bytes[kChunk];
    int n;
    {
        PcHold hold;
        n = p.side->peekSent(port, bytes, kChunk);
    }
    if (n == 0) return 0;
    // A port with nothing attached sends into the void, as a UART does.
    int taken = e != nullptr ? e->ops->send(*e, bytes, n) : n;
    p.wantSend = taken < n;
    if (taken <= 0) return 0;
    PcHold hold;
    p.side->takeSent(port, taken);
    return taken;
}

void PcReset() {
    PcHold hold;
    PicReset();
    Uart8250Reset();
    CpuReset();
    for (PortLine& p : gLines) p = PortLine();
}

void BusStart() {
    if (gRunning.load()) return;
    {
        PcHold hold;
        for (int i = 0; i < kUartChips; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "COM%d_IRQ", i + 1);
            Uart8250SetIrq(i, static_cast<int>(SettingNumber(name, 0, kIrqLines - 1, kUartChipIrq[i])));
        }
    }
    BusWakeStart();
    // One pass before the thread runs: the chips hold the endpoints' modem
    // lines from the start, so a carrier test right after start-up does not
    // depend on when the thread is first scheduled.
    Pass();
    gStop.store(false);
    gRunning.store(true);
    gThread = std::thread(Run);
}

void BusStop() {
    if (!gRunning.load()) return;
    gStop.store(true);
    BusWakeAlways();
    gThread.join();
    gRunning.store(false);
}

bool BusRunning() { return gRunning.load(); }

bool BusStepPass() { return Pass(); }

bool BusStepReceive(int port, std::uint8_t byte) {
    if (port < 1 || port > kPorts) return false;
    bool fitted;
    {
        PcHold hold;
        fitted = Uart8250ReceiveRoom(port - 1) > 0;
        if (fitted) Uart8250Receive(port - 1, &byte, 1);
    }
    CpuDeliver();
    return fitted;
}

bool BusStepTransmit(int port, std::uint8_t* byte) {
    if (port < 1 || port > kPorts) return false;
    int n;
    {
        PcHold hold;
        n = Uart8250PeekSent(port - 1, byte, 1);
        Uart8250TakeSent(port - 1, n);
    }
    CpuDeliver();
    return n > 0;
}

void BusStepLines(int port, std::uint8_t lines) {
    if (port < 1 || port > kPorts) return;
    {
        PcHold hold;
        Uart8250SetLines(port - 1, lines);
    }
    CpuDeliver();
}

void BusStepTimeout(int port) {
    if (port < 1 || port > kPorts) return;
    {
        PcHold hold;
        Uart8250CharacterTimeout(port - 1);
    }
    CpuDeliver();
}
