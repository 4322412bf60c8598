// The line thread, the line buffers of every COM port and the chip-side
// switch. What crosses between the two threads is the buffers (one writer
// and one reader each) and a few published words; nothing here is locked.
#include "platform/pc/bus.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/host/byte_queue.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr int kPorts = kEndpointPorts;
constexpr int kLineBufferBytes = 4096;  // each way, per port
constexpr int kChunk = 4096;            // bytes moved to or from an endpoint at a time
// How long the stop waits for the door's last bytes to reach the outside:
// in all, and with nothing moving.
constexpr auto kStopDrain = std::chrono::milliseconds(2000);
constexpr auto kStopStall = std::chrono::milliseconds(200);
// Credit of a port with nothing attached: it sends into the void, as a UART
// does, so the transmitter never waits.
constexpr int kVoidRoom = kLineBufferBytes;

// Crosses between the threads.
struct LineBuffers {
    ByteRing<kLineBufferBytes> toPc;    // written by the line side
    ByteRing<kLineBufferBytes> fromPc;  // written by the chip side
    std::atomic<int> lines{-1};         // the endpoint's kLine* bits; -1 before the first look
    std::atomic<bool> quiet{false};     // the line fell silent after bytes
    std::atomic<int> control{0};        // DTR/RTS as the chip side drives them
    std::atomic<std::int32_t> speed{0};
    // Bytes the chip side may have put in fromPc in all: what the endpoint
    // took so far and what it can take now. The transmitter runs ahead of
    // the outside by no more.
    std::atomic<std::uint32_t> sendAllowed{0};
    // The chip side stopped short of the credit: more credit is an event.
    std::atomic<bool> wantCredit{false};
    // The line side filled toPc: room there is work for it.
    std::atomic<bool> wantRoom{false};
};

// The line thread's own.
struct LineOwn {
    int control = -1;          // last DTR/RTS handed to the endpoint
    std::int32_t speed = -1;   // last speed handed to the endpoint
    bool wantSend = false;     // the endpoint was full: wait until it can take more
    bool receiving = true;     // bytes came in since the last "quiet"
};

// The door's thread's own.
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

LineBuffers gBuffers[kPorts];
LineOwn gLineOwn[kPorts];
ChipOwn gChipOwn[kPorts];

// Something for the chip side: set by the line side, taken by the door.
std::atomic<bool> gLineEvent{false};
// Events raised in all: a raise after the door was signalled is news that
// its bound counts afresh, though the flag never read false between.
std::atomic<std::uint32_t> gLineEvents{0};
// Something for the line side (bytes to send, room, DTR/RTS or speed).
std::atomic<bool> gLineWork{false};
std::atomic<bool> gLineAsleep{false};
std::atomic<int> gWakeFd{-1};
std::atomic<bool> gRunning{false};
std::atomic<bool> gStop{false};
std::thread gThread;

Endpoint* EndpointFor(int port) {
    Endpoint* e = EndpointOf(port);
    return e != nullptr && e->ops != nullptr ? e : nullptr;
}

const BusLineSide& SideOf(int port) {
    const BusLineSide* side = gChipOwn[port - 1].side;
    return side != nullptr ? *side : kUartSide;
}

void WakeLineThread() {
    int fd = gWakeFd.load();
    if (fd < 0) return;
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

// The chip side changed what the line side looks at. A line thread not yet
// announced asleep looks at the work flag before it sleeps, so only a
// sleeping one needs the event.
void NoteLineWork() {
    gLineWork.store(true);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

// The line side published something for the chip side.
void RaiseLineEvent() {
    gLineEvents.fetch_add(1, std::memory_order_relaxed);
    gLineEvent.store(true);
    HostIdleWake();
}

// One port's line side: the endpoint's lines, DTR/RTS and speed, the bytes
// each way between the buffers and the endpoint, and the credit. Line
// thread (stepped mode: the test's). Answers whether anything moved.
bool LineTransfer(int port) {
    LineBuffers& b = gBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    Endpoint* e = EndpointFor(port);
    bool event = false;
    bool moved = false;

    int lines = e != nullptr ? e->ops->lines(*e) : 0;
    if (lines != b.lines.load(std::memory_order_relaxed)) {
        b.lines.store(lines, std::memory_order_release);
        event = true;
    }
    int control = b.control.load(std::memory_order_acquire);
    std::int32_t speed = b.speed.load(std::memory_order_acquire);
    if (e != nullptr && control != o.control) e->ops->control(*e, static_cast<std::uint8_t>(control));
    if (e != nullptr && speed != o.speed && speed > 0) e->ops->speed(*e, speed);
    o.control = control;
    o.speed = speed;

    // What the chip side sent goes out as far as the endpoint takes it.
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
        if (b.wantCredit.load() && b.wantCredit.exchange(false)) event = true;
    }

    // Received bytes come in while RTS is up and the buffer has room.
    int space = QueueRoom(b.toPc);
    if (e != nullptr && (control & kControlRts) && space > 0) {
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
            moved = event = true;
        } else if (o.receiving) {
            // The side hears "nothing more for now" once after bytes stopped.
            o.receiving = false;
            b.quiet.store(true, std::memory_order_release);
            event = true;
        }
    }
    if (event) RaiseLineEvent();
    return moved || event;
}

bool LinePass() {
    bool moved = false;
    for (int port = 1; port <= kPorts; ++port)
        if (LineTransfer(port)) moved = true;
    return moved;
}

// One port's chip side against its buffers; door's thread. Received bytes
// enter only where 'receive' allows: not right after a routine read RBR,
// before it chose RTS for that byte.
bool ChipTransfer(int port, bool receive = true) {
    LineBuffers& b = gBuffers[port - 1];
    ChipOwn& c = gChipOwn[port - 1];
    const BusLineSide& side = SideOf(port);
    bool work = false;

    int lines = b.lines.load(std::memory_order_acquire);
    if (lines >= 0 && lines != c.lines) {
        c.lines = lines;
        side.setLines(port, static_cast<std::uint8_t>(lines));
    }

    // Sent bytes leave the side as far as the credit and the buffer allow.
    std::uint32_t written = b.fromPc.written.load(std::memory_order_relaxed);
    int credit = static_cast<int>(b.sendAllowed.load(std::memory_order_acquire) - written);
    int space = QueueRoom(b.fromPc);
    if (space < credit) credit = space;
    std::uint8_t bytes[kChunk];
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
        if (credit <= 0 && side.peekSent(port, bytes, 1) > 0) b.wantCredit.store(true);
        break;
    }

    // Received bytes enter as the side's room allows.
    int taken = 0;
    while (receive) {
        int roomNow = side.receiveRoom(port);
        int n = roomNow > 0 ? QueueTake(b.toPc, bytes, roomNow < kChunk ? roomNow : kChunk) : 0;
        if (n == 0) break;
        side.receive(port, bytes, n);
        taken += n;
    }
    // Room on the line for more, if the line side waits for it.
    if (taken > 0 && b.wantRoom.load(std::memory_order_relaxed) && b.wantRoom.exchange(false)) work = true;
    if (QueueCount(b.toPc) == 0 && b.quiet.load(std::memory_order_acquire) && b.quiet.exchange(false) &&
        side.quiet != nullptr)
        side.quiet(port);

    int control = side.control(port);
    std::int32_t speed = side.speed(port);
    if (control != b.control.load(std::memory_order_relaxed)) {
        b.control.store(control, std::memory_order_release);
        work = true;
    }
    if (speed != b.speed.load(std::memory_order_relaxed)) {
        b.speed.store(speed, std::memory_order_release);
        work = true;
    }
    return work;
}

bool ChipPass() {
    bool work = false;
    for (int port = 1; port <= kPorts; ++port)
        if (ChipTransfer(port)) work = true;
    return work;
}

void Drain(int fd) {
    std::uint64_t count = 0;
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
}

// The line thread's one wait: its wake, every endpoint's descriptors, the
// endpoints' own deadlines, and the bound on an interrupt left waiting.
void Sleep(int timeout) {
    pollfd fds[1 + kPorts * kEndpointPollMax];
    int first[kPorts] = {};
    int count[kPorts] = {};
    int n = 0;
    fds[n++] = pollfd{gWakeFd.load(), POLLIN, 0};
    for (int port = 1; port <= kPorts; ++port) {
        Endpoint* e = EndpointFor(port);
        first[port - 1] = n;
        if (e == nullptr) continue;
        count[port - 1] = e->ops->pollSet(*e, fds + n, kEndpointPollMax, gLineOwn[port - 1].wantSend);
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

bool AnyToSend() {
    for (LineBuffers& b : gBuffers)
        if (QueueCount(b.fromPc) > 0) return true;
    return false;
}

void SignalCpuThread();

void Run() {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults stay deliverable here, as on every thread.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    using Clock = std::chrono::steady_clock;
    // Since when an event waits for the door, and whether it was signalled.
    Clock::time_point pendingSince{};
    bool pending = false;
    bool signalled = false;
    std::uint32_t eventsAtSignal = 0;
    while (!gStop.load()) {
        gLineAsleep.store(false);
        gLineWork.store(false);
        if (LinePass()) continue;
        int timeout = -1;
        if (gLineEvent.load()) {
            auto now = Clock::now();
            std::uint32_t events = gLineEvents.load(std::memory_order_relaxed);
            if (!pending || (signalled && events != eventsAtSignal)) {
                pending = true;
                signalled = false;
                pendingSince = now;
            }
            auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - pendingSince).count();
            if (waited >= kBusInterruptDelayMs && !signalled) {
                signalled = true;
                eventsAtSignal = events;
                SignalCpuThread();
            }
            int left = static_cast<int>(kBusInterruptDelayMs - waited);
            if (!signalled && (timeout < 0 || left < timeout)) timeout = left;
        } else {
            pending = false;
        }
        // Announce the sleep, then look at the work flag once more: whatever
        // the door changed before it saw the announcement is found here.
        gLineAsleep.store(true);
        if (gStop.load() || gLineWork.load()) continue;
        Sleep(timeout);
    }
    gLineAsleep.store(false);
}

void StopAtExit() { BusStop(); }

constexpr int kInterruptSignal = SIGURG;
// The door's thread: the one that last reached a step boundary (a test may
// run its door on a thread other than the one that started the line).
std::atomic<pthread_t> gCpuThread{};

// The interrupt signal's handler takes the interrupts when the door is not
// inside the PC; else the door takes them as it leaves.
void OnInterruptSignal(int) {
    int saved = errno;
    if (pthread_equal(pthread_self(), gCpuThread.load(std::memory_order_relaxed))) BusTakeInterrupts();
    errno = saved;
}

void AttachCpuThread() {
    gCpuThread.store(pthread_self());
    struct sigaction sa {};
    sa.sa_handler = OnInterruptSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kInterruptSignal, &sa, nullptr);
}

void SignalCpuThread() { pthread_kill(gCpuThread.load(std::memory_order_relaxed), kInterruptSignal); }

struct PowerOn {
    PowerOn() { PcReset(); }
} gPowerOn;

}  // namespace

void BusSetLineSide(int port, const BusLineSide* side) {
    if (port < 1 || port > kPorts) return;
    gChipOwn[port - 1].side = side;
    gChipOwn[port - 1].lines = -1;
    if (gRunning.load(std::memory_order_relaxed)) BusServe(port);
}

bool BusLineEventPending() { return gLineEvent.load(); }

void BusServe(int port, bool receive) {
    if (!gRunning.load(std::memory_order_relaxed) || port < 1 || port > kPorts) return;
    if (ChipTransfer(port, receive)) NoteLineWork();
}

void BusServeAll() {
    if (!gRunning.load(std::memory_order_relaxed)) return;
    gLineEvent.store(false);
    if (ChipPass()) NoteLineWork();
}

void PcReset() {
    PicReset();
    Uart8250Reset();
    CpuReset();
    for (int i = 0; i < kPorts; ++i) {
        LineBuffers& b = gBuffers[i];
        QueueClear(b.toPc);
        QueueClear(b.fromPc);
        b.lines.store(-1);
        b.quiet.store(false);
        b.control.store(0);
        b.speed.store(0);
        b.sendAllowed.store(0);
        b.wantCredit.store(false);
        b.wantRoom.store(false);
        gLineOwn[i] = LineOwn();
        gChipOwn[i] = ChipOwn();
    }
    gLineEvent.store(false);
}

void PcWireIrq(int port, int irq) {
    if (port >= 1 && port <= kPorts) Uart8250SetIrq(port - 1, irq);
}

void BusStart() {
    if (gRunning.load()) return;
    static bool stopAtExit = false;
    if (!stopAtExit) {
        stopAtExit = true;
        std::atexit(StopAtExit);
    }
    if (gWakeFd.load() < 0) gWakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    AttachCpuThread();
    // One pass of each side before the thread runs: the chips hold the
    // endpoints' modem lines from the start, so a carrier test right after
    // start-up does not depend on when the thread is first scheduled.
    ChipPass();
    LinePass();
    ChipPass();
    gLineEvent.store(false);
    gStop.store(false);
    gRunning.store(true);
    CpuSetRunning(true);
    gThread = std::thread(Run);
}

void BusStop() {
    if (!gRunning.load()) return;
    // What the door said last reaches the endpoints first, unless the line
    // stalls or the time is up.
    auto start = std::chrono::steady_clock::now();
    auto lastMove = start;
    for (;;) {
        BusTakeInterrupts();
        BusServeAll();
        auto now = std::chrono::steady_clock::now();
        if (!AnyToSend()) {
            bool chipsEmpty = true;
            std::uint8_t byte;
            for (int port = 1; port <= kPorts; ++port)
                if (SideOf(port).peekSent(port, &byte, 1) > 0 && EndpointFor(port) != nullptr) chipsEmpty = false;
            if (chipsEmpty) break;
        }
        if (now - start > kStopDrain || now - lastMove > kStopStall) break;
        std::uint32_t before = 0;
        for (LineBuffers& b : gBuffers) before += b.fromPc.read.load();
        HostIdleWait(5);
        std::uint32_t after = 0;
        for (LineBuffers& b : gBuffers) after += b.fromPc.read.load();
        if (after != before) lastMove = std::chrono::steady_clock::now();
    }
    gStop.store(true);
    WakeLineThread();
    gThread.join();
    gRunning.store(false);
    CpuSetRunning(false);
}

bool BusRunning() { return gRunning.load(std::memory_order_relaxed); }

void BusTakeInterrupts() {
    if (!gRunning.load(std::memory_order_relaxed)) return;
    pthread_t self = pthread_self();
    if (!pthread_equal(self, gCpuThread.load(std::memory_order_relaxed))) gCpuThread.store(self, std::memory_order_relaxed);
    if (gCpuInside.load(std::memory_order_relaxed) > 0 || CpuInRoutine()) return;
    CpuEnter();
    if (BusLineEventPending()) BusServeAll();
    CpuLeave();
    if (CpuInterruptsEnabled() && PicPendingHint()) CpuDeliver();
}

void BusWake() {
    gLineWork.store(true);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

bool BusStepPass() {
    // The line first, so that the chips meet fresh credit.
    bool moved = LinePass();
    {
        PcHold hold;
        if (ChipPass()) moved = true;
    }
    if (LinePass()) moved = true;
    {
        PcHold hold;
        if (ChipPass()) moved = true;
    }
    gLineEvent.store(false);
    if (CpuDeliver() > 0) moved = true;
    return moved;
}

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
