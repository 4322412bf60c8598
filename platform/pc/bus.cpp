// The bus thread and the line-side switch of every COM port.
#include "platform/pc/bus.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/settings.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr int kPorts = kEndpointPorts;
constexpr int kChunk = 256;  // bytes moved per call to an endpoint
constexpr auto kSpin = std::chrono::microseconds(200);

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
};

PortLine gLines[kPorts];

std::atomic<int> gWakeFd{-1};
std::atomic<bool> gRunning{false};
std::atomic<bool> gStop{false};
std::atomic<bool> gSleeping{false};
std::thread gThread;
thread_local bool tOnBus = false;

Endpoint* EndpointFor(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->ops != nullptr ? e : nullptr;
}

// Modem lines, DTR/RTS and speed between the side and the endpoint; answers
// whether the carrier changed.
bool Signals(int port) {
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    int lines = e != nullptr ? e->ops->lines(*e) : 0;
    int control;
    std::int32_t speed;
    bool carrierChanged = false;
    {
        std::lock_guard<std::mutex> hold(PcLock());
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
    return carrierChanged;
}

// A spinning pass looks only at ports with an endpoint; a port with none
// is looked at on every wake and before every sleep.
bool Pass(bool spinning = false) {
    bool moved = false;
    bool wakeDoor = false;
    for (int port = 1; port <= kPorts; ++port) {
        if (spinning && EndpointFor(port) == nullptr && gLines[port - 1].side == &kUartSide) continue;
        int sent = BusFromPc(port);
        int received = BusToPc(port);
        bool carrier = Signals(port);
        moved = moved || sent > 0 || received > 0 || carrier;
        wakeDoor = wakeDoor || sent > 0 || received > 0 || carrier;
    }
    if (CpuDeliver() > 0) moved = true;
    // The door may be waiting for a byte, for room, or for the carrier.
    if (wakeDoor) HostIdleWake();
    return moved;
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
    fds[n++] = pollfd{gWakeFd.load(), POLLIN, 0};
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
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    tOnBus = true;
    while (!gStop.load()) {
        gSleeping.store(false);
        // While bytes flow the other side answers within microseconds; a
        // short spin before sleeping saves a wake per byte.
        auto last = std::chrono::steady_clock::now();
        bool first = true;
        while (!gStop.load()) {
            bool moved = Pass(!first);
            first = false;
            if (moved) {
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > kSpin) {
                break;
            } else {
                std::this_thread::yield();
            }
        }
        // Announce the sleep, then look once more: whatever the main line
        // changed before it saw the announcement is found here.
        gSleeping.store(true);
        if (gStop.load() || Pass()) continue;
        Sleep();
    }
    gSleeping.store(false);
}

void WakeBus() {
    int fd = gWakeFd.load();
    if (fd < 0) return;
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

struct PowerOn {
    PowerOn() { PcReset(); }
} gPowerOn;

}  // namespace

void BusSetLineSide(int port, const BusLineSide* side) {
    if (port < 1 || port > kPorts) return;
    std::lock_guard<std::mutex> hold(PcLock());
    gLines[port - 1].side = side != nullptr ? side : &kUartSide;
    gLines[port - 1].lines = -1;
}

int BusToPc(int port) {
    PortLine& p = gLines[port - 1];
    Endpoint* e = EndpointFor(port);
    if (e == nullptr) return 0;
    int room;
    {
        std::lock_guard<std::mutex> hold(PcLock());
        room = p.side->receiveRoom(port);
    }
    if (room <= 0) return 0;
    std::uint8_t bytes[kChunk];
    int n = e->ops->receive(*e, bytes, room < kChunk ? room : kChunk);
    std::lock_guard<std::mutex> hold(PcLock());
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
        std::lock_guard<std::mutex> hold(PcLock());
        n = p.side->peekSent(port, bytes, kChunk);
    }
    if (n == 0) return 0;
    // A port with nothing attached sends into the void, as a UART does.
    int taken = e != nullptr ? e->ops->send(*e, bytes, n) : n;
    p.wantSend = taken < n;
    if (taken <= 0) return 0;
    std::lock_guard<std::mutex> hold(PcLock());
    p.side->takeSent(port, taken);
    return taken;
}

void PcReset() {
    std::lock_guard<std::mutex> hold(PcLock());
    PicReset();
    Uart8250Reset();
    CpuReset();
    for (PortLine& p : gLines) p = PortLine();
}

void BusStart() {
    if (gRunning.load()) return;
    {
        std::lock_guard<std::mutex> hold(PcLock());
        for (int i = 0; i < kUartChips; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "COM%d_IRQ", i + 1);
            Uart8250SetIrq(i, static_cast<int>(SettingNumber(name, 0, kIrqLines - 1, kUartChipIrq[i])));
        }
    }
    if (gWakeFd.load() < 0) gWakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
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
    WakeBus();
    gThread.join();
    gRunning.store(false);
}

bool BusRunning() { return gRunning.load(); }

void BusKick() {
    if (tOnBus || !gSleeping.load()) return;
    WakeBus();
}

void BusWake() { WakeBus(); }

bool BusStepPass() { return Pass(); }

bool BusStepReceive(int port, std::uint8_t byte) {
    if (port < 1 || port > kPorts) return false;
    bool fitted;
    {
        std::lock_guard<std::mutex> hold(PcLock());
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
        std::lock_guard<std::mutex> hold(PcLock());
        n = Uart8250PeekSent(port - 1, byte, 1);
        Uart8250TakeSent(port - 1, n);
    }
    CpuDeliver();
    return n > 0;
}

void BusStepLines(int port, std::uint8_t lines) {
    if (port < 1 || port > kPorts) return;
    {
        std::lock_guard<std::mutex> hold(PcLock());
        Uart8250SetLines(port - 1, lines);
    }
    CpuDeliver();
}

void BusStepTimeout(int port) {
    if (port < 1 || port > kPorts) return;
    {
        std::lock_guard<std::mutex> hold(PcLock());
        Uart8250CharacterTimeout(port - 1);
    }
    CpuDeliver();
}
