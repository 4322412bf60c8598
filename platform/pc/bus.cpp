// The line buffers of every COM port, who moves them to and from the
// endpoints (the door's thread at its looks, the line thread while the door
// stays away), the interrupt tick and the chip-side switch. Between the
// door's chips and the line side cross only the buffers (one writer and
// one reader each) and a few published words; the line itself is held by
// one mover at a time.
#include "platform/pc/bus.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/host/byte_queue.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/idle_lines.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

std::atomic<bool> gBusRunning{false};
// Something for the chip side: set by the line side, taken by the door.
std::atomic<bool> gBusLineEvent{false};
// Ports whose transmitter a routine filled: it empties at the routine's
// next IIR read, or as the routine ends (a bit for each port; door's thread).
std::atomic<std::uint8_t> gBusSendDue{0};

namespace {

constexpr int kPorts = kEndpointPorts;
static_assert(kBusPollMax == kEndpointPorts * kEndpointPollMax, "room for every endpoint's descriptors");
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

// Events raised in all (a serving line thread's bound on them).
std::atomic<std::uint32_t> gBusLineEvents{0};
// Something for the line thread while it serves (bytes to send, room,
// DTR/RTS or speed, news from an endpoint), and whether it sleeps.
std::atomic<bool> gLineWork{false};
std::atomic<bool> gLineAsleep{false};
// News from an endpoint's own thread or a signal: the door's next release
// looks at the line.
std::atomic<bool> gEndpointNews{false};
// The chip side changed what only a look carries out (DTR/RTS, the speed,
// room the line waits for). Door's thread, its signal handler included.
std::atomic<bool> gChipNews{false};
std::atomic<int> gWakeFd{-1};
std::atomic<bool> gStop{false};
std::thread gThread;

// Who moves bytes between the line buffers and the endpoints: the door's
// thread at its looks (every wait, and a release now and then), or the
// line thread while the door stays away from them.
std::mutex gLineOwner;
// Times the door came to its line (looks, releases, runs of port
// accesses), and looks it could not make because the line thread served;
// the interrupt tick compares the first from tick to tick.
std::atomic<std::uint32_t> gLooks{0};
std::atomic<std::uint32_t> gLooksAtTick{0};
std::atomic<std::uint32_t> gLooksRefused{0};
// The line thread is asked to serve, or serves.
std::atomic<bool> gTakeOver{false};
// The door sleeps in its idle wait (announced before it looks a last time).
std::atomic<bool> gDoorAsleep{false};
// The interrupt tick's handler runs: it makes no look (the endpoints'
// code is not for a signal handler).
std::atomic<bool> gInTick{false};
// Steps of the door's thread; every kStepsPerLook-th may look.
std::atomic<std::uint32_t> gSteps{0};
constexpr std::uint32_t kStepsPerLook = 256;

// The door's thread's own.
struct DoorOwn {
    bool heldForWait = false;   // the wait holds the line
    std::int64_t lastLookNs = 0;
    bool receivedAtLook = false;
    // The interrupt tick: a timer that signals the door's thread while it
    // is away from the idle wait.
    timer_t tick{};
    bool tickMade = false;
    pid_t tickThread = 0;
    std::atomic<bool> tickArmed{false};  // the tick's handler disarms it too
};
DoorOwn gDoor;

// How long a busy door's releases go without a look, and how full a line
// buffer may get before one.
constexpr std::int64_t kLookEveryNs = 4'000'000;
constexpr int kLookAtBytes = kLineBufferBytes / 2;

std::int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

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

// Work for a line thread that serves; a serving line thread not yet
// announced asleep looks at the work flag before it sleeps, so only a
// sleeping one needs the event.
void NoteServingWork() {
    if (!gTakeOver.load()) return;
    gLineWork.store(true);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

// The door wanted the line while the line thread served: it hands the line
// back at once.
void NoteLookRefused() {
    gLooksRefused.fetch_add(1);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

// One port's line side: the endpoint's lines, DTR/RTS and speed, the bytes
// each way between the buffers and the endpoint, and the credit. Whoever
// holds the line (stepped mode: the test). Answers whether anything moved
// or is news for the chip side ('*event').
bool LineTransfer(int port, bool* event) {
    LineBuffers& b = gBuffers[port - 1];
    LineOwn& o = gLineOwn[port - 1];
    Endpoint* e = EndpointFor(port);
    bool moved = false;

    int lines = e != nullptr ? e->ops->lines(*e) : 0;
    if (lines != b.lines.load(std::memory_order_relaxed)) {
        b.lines.store(lines, std::memory_order_release);
        *event = true;
    }
    int control = b.control.load(std::memory_order_acquire);
    std::int32_t speed = b.speed.load(std::memory_order_acquire);
    if (e != nullptr && speed != o.speed && speed > 0) e->ops->speed(*e, speed);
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
    // DTR falls once the bytes the chip side sent before it are out: they
    // were on the wire already when a hang-up came.
    bool dtrFalls = (control & kControlDtr) == 0 && o.control >= 0 && (o.control & kControlDtr) != 0;
    if (control != o.control && (!dtrFalls || QueueCount(b.fromPc) == 0)) {
        if (e != nullptr) e->ops->control(*e, static_cast<std::uint8_t>(control));
        o.control = control;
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
            moved = *event = true;
            HostIdleNoteLineInput();
        } else if (o.receiving) {
            // The side hears "nothing more for now" once after bytes stopped.
            o.receiving = false;
            b.quiet.store(true, std::memory_order_release);
            *event = true;
        }
    }
    return moved;
}

// Every port's line side; answers whether anything moved or was news. The
// news is raised for the door; the line thread also wakes it, as the door
// may sleep in its wait.
bool LinePass(bool onLineThread) {
    bool moved = false;
    bool event = false;
    for (int port = 1; port <= kPorts; ++port)
        if (LineTransfer(port, &event)) moved = true;
    if (event) {
        gBusLineEvents.fetch_add(1, std::memory_order_relaxed);
        gBusLineEvent.store(true);
        if (onLineThread) HostIdleWake();
    }
    return moved || event;
}

// One port's chip side against its buffers, in the parts 'what' names
// (kServe* bits); door's thread. Answers whether the line side has
// something to carry out; '*news' when that needs a look soon.
bool ChipTransfer(int port, int what, bool* news) {
    LineBuffers& b = gBuffers[port - 1];
    ChipOwn& c = gChipOwn[port - 1];
    const BusLineSide& side = SideOf(port);
    bool work = false;

    int lines = (what & kServeLines) ? b.lines.load(std::memory_order_acquire) : -1;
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
    while (what & kServeSend) {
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
        break;
    }

    // Received bytes enter as the side's room allows.
    int taken = 0;
    bool receive = what & kServeReceive;
    while (receive && QueueCount(b.toPc) > 0) {
        int roomNow = side.receiveRoom(port);
        int n = roomNow > 0 ? QueueTake(b.toPc, bytes, roomNow < kChunk ? roomNow : kChunk) : 0;
        if (n == 0) break;
        side.receive(port, bytes, n);
        taken += n;
    }
    // Room on the line for more, if the line side waits for it.
    if (taken > 0 && b.wantRoom.load(std::memory_order_relaxed) && b.wantRoom.exchange(false)) work = *news = true;
    if (receive && QueueCount(b.toPc) == 0 && b.quiet.load(std::memory_order_acquire) && b.quiet.exchange(false) &&
        side.quiet != nullptr)
        side.quiet(port);

    if (!(what & kServeControl)) return work;
    int control = side.control(port);
    std::int32_t speed = side.speed(port);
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

// Every port's chip side; answers whether any had work for the line side.
bool ChipPass(bool* news) {
    bool work = false;
    for (int port = 1; port <= kPorts; ++port)
        if (ChipTransfer(port, kServeAll, news)) work = true;
    return work;
}

bool AnyToSend() {
    for (LineBuffers& b : gBuffers)
        if (QueueCount(b.fromPc) > 0) return true;
    return false;
}


// What the chip side left for the line side reaches whoever holds the line.
void NoteChipWork(bool news) {
    if (news && !gChipNews.load(std::memory_order_relaxed)) gChipNews.store(true, std::memory_order_relaxed);
    NoteServingWork();
}

void Drain(int fd) {
    std::uint64_t count = 0;
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
}

// Which of a wait's entries belong to which endpoint.
struct PollPlan {
    int count[kPorts] = {};
    int total = 0;
};

// Every endpoint's descriptors into 'fds' (room for kBusPollMax); their
// deadlines shorten '*timeout'.
PollPlan EndpointsPollSet(pollfd* fds, int* timeout) {
    PollPlan plan;
    for (int port = 1; port <= kPorts; ++port) {
        Endpoint* e = EndpointFor(port);
        if (e == nullptr) continue;
        plan.count[port - 1] = e->ops->pollSet(*e, fds + plan.total, kEndpointPollMax, gLineOwn[port - 1].wantSend);
        plan.total += plan.count[port - 1];
        int t = e->ops->timeoutMs(*e);
        if (t >= 0 && (*timeout < 0 || t < *timeout)) *timeout = t;
    }
    return plan;
}

// What a wait on those entries found, to each endpoint.
void EndpointsReady(const pollfd* fds, const PollPlan& plan) {
    int at = 0;
    for (int port = 1; port <= kPorts; ++port) {
        Endpoint* e = EndpointFor(port);
        if (e != nullptr && plan.count[port - 1] > 0) e->ops->ready(*e, fds + at, plan.count[port - 1]);
        at += plan.count[port - 1];
    }
}

// The entries of the door's wait; door's thread.
PollPlan gWaitPlan;

// The line thread's one wait while it serves: its wake, every endpoint's
// descriptors and the endpoints' own deadlines.
void Sleep(int timeout) {
    pollfd fds[1 + kBusPollMax];
    fds[0] = pollfd{gWakeFd.load(), POLLIN, 0};
    PollPlan plan = EndpointsPollSet(fds + 1, &timeout);
    int ready = poll(fds, static_cast<nfds_t>(1 + plan.total), timeout);
    if (ready < 0) return;
    if (fds[0].revents & POLLIN) Drain(fds[0].fd);
    EndpointsReady(fds + 1, plan);
}


using Clock = std::chrono::steady_clock;
constexpr int kInterruptSignal = SIGURG;
// The door's thread: the one that last reached a step boundary (a test may
// run its door on a thread other than the one that started the line), and
// a count of such changes that each thread compares with its own mark.
std::atomic<pthread_t> gCpuThread{};
std::atomic<std::uint32_t> gCpuGeneration{0};
thread_local std::uint32_t tCpuGeneration = ~0u;

// The line thread: asleep on its wake until the interrupt tick finds the
// door away from the line, then the line's mover until the door looks
// again.
void Run() {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults stay deliverable here, as on every thread.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    while (!gStop.load()) {
        if (!gTakeOver.load()) {
            pollfd wake{gWakeFd.load(), POLLIN, 0};
            if (poll(&wake, 1, -1) > 0 && (wake.revents & POLLIN)) Drain(wake.fd);
            continue;
        }
        std::unique_lock<std::mutex> hold(gLineOwner);
        std::uint32_t refused = gLooksRefused.load();
        // Since when an event waits for the door, and whether it was
        // signalled: the tick is off while this thread serves.
        Clock::time_point pendingSince{};
        bool pending = false;
        bool signalled = false;
        std::uint32_t eventsAtSignal = 0;
        while (!gStop.load() && gLooksRefused.load() == refused) {
            gLineAsleep.store(false);
            gLineWork.store(false);
            if (LinePass(true)) continue;
            int timeout = -1;
            if (gBusLineEvent.load()) {
                auto now = Clock::now();
                std::uint32_t events = gBusLineEvents.load(std::memory_order_relaxed);
                // A raise after the signal is news whose bound counts afresh.
                if (!pending || (signalled && events != eventsAtSignal)) {
                    pending = true;
                    signalled = false;
                    pendingSince = now;
                }
                auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - pendingSince).count();
                if (waited >= kBusInterruptDelayMs && !signalled) {
                    signalled = true;
                    eventsAtSignal = events;
                    pthread_kill(gCpuThread.load(), kInterruptSignal);
                }
                int left = static_cast<int>(kBusInterruptDelayMs - waited);
                if (!signalled) timeout = left;
            } else {
                pending = false;
            }
            // Announce the sleep, then look at the flags once more: whatever
            // the door changed before it saw the announcement is found here.
            gLineAsleep.store(true);
            if (gStop.load() || gLineWork.load() || gLooksRefused.load() != refused) continue;
            Sleep(timeout);
        }
        gLineAsleep.store(false);
        gTakeOver.store(false);
        hold.unlock();
        // A door that found the line taken sleeps without its descriptors:
        // it looks again, and holds the line from then on.
        HostIdleWake();
    }
    gLineAsleep.store(false);
}

void StopAtExit() { BusStop(); }


// The interrupt tick, on the door's thread every kBusInterruptDelayMs while
// it is away from the idle wait: a door that made no look for a whole tick
// has the line thread move its line; what the line side raised is taken
// here unless the door is inside the PC (it takes it as it leaves).
void DisarmTickHere();

void OnInterruptSignal(int) {
    int saved = errno;
    if (pthread_equal(pthread_self(), gCpuThread.load(std::memory_order_relaxed))) {
        gInTick.store(true, std::memory_order_relaxed);
        std::uint32_t looks = gLooks.load(std::memory_order_relaxed);
        if (looks == gLooksAtTick.load(std::memory_order_relaxed) && !gTakeOver.load() && !gTakeOver.exchange(true)) {
            // The line thread serves from now on, and signals the door only
            // when an interrupt waits for it: a door asleep outside the idle
            // wait is not woken every tick.
            DisarmTickHere();
            WakeLineThread();
        }
        gLooksAtTick.store(looks, std::memory_order_relaxed);
        BusTakeInterrupts();
        gInTick.store(false, std::memory_order_relaxed);
    }
    errno = saved;
}

void BecomeCpuThread();

void AttachCpuThread() {
    BecomeCpuThread();
    struct sigaction sa {};
    sa.sa_handler = OnInterruptSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kInterruptSignal, &sa, nullptr);
}

// The tick runs while the door is away from the idle wait, on the thread
// that is the door now.
void ArmTick(bool on) {
    DoorOwn& d = gDoor;
    static thread_local pid_t tSelf = gettid();
    pid_t self = tSelf;
    bool armed = d.tickArmed.load(std::memory_order_relaxed);
    if (on && armed && d.tickThread == self) return;
    if (!on && !armed) return;
    if (on && (!d.tickMade || d.tickThread != self)) {
        if (d.tickMade) timer_delete(d.tick);
        sigevent sev{};
        sev.sigev_notify = SIGEV_THREAD_ID;
        sev.sigev_signo = kInterruptSignal;
        sev._sigev_un._tid = self;  // the thread the tick goes to (Linux)
        d.tickMade = timer_create(CLOCK_MONOTONIC, &sev, &d.tick) == 0;
        d.tickThread = self;
    }
    if (!d.tickMade) return;
    itimerspec period{};
    if (on) {
        period.it_value.tv_nsec = kBusInterruptDelayMs * 1'000'000L;
        period.it_interval = period.it_value;
        gLooksAtTick.store(gLooks.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    d.tickArmed.store(on, std::memory_order_relaxed);
    timer_settime(d.tick, 0, &period, nullptr);
}

// In the tick's handler (timer_settime is async-signal-safe).
void DisarmTickHere() {
    DoorOwn& d = gDoor;
    if (!d.tickMade) return;
    d.tickArmed.store(false, std::memory_order_relaxed);
    itimerspec none{};
    timer_settime(d.tick, 0, &none, nullptr);
}

// The calling thread is the door's from now on: the tick follows it.
void BecomeCpuThread() {
    gCpuThread.store(pthread_self(), std::memory_order_relaxed);
    tCpuGeneration = gCpuGeneration.load(std::memory_order_relaxed) + 1;
    gCpuGeneration.store(tCpuGeneration, std::memory_order_relaxed);
    if (gBusRunning.load(std::memory_order_relaxed) && gDoor.tickArmed.load(std::memory_order_relaxed)) ArmTick(true);
}

// The door came to its line (a look, a release, a run of port accesses):
// the tick leaves the line to it.
void NotePresent() { gLooks.store(gLooks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

// The door moves its line itself: the endpoints' news and the bytes each
// way. Holds the line. Answers whether bytes came in or anything was news.
bool DoorPass() {
    NotePresent();
    if (gEndpointNews.load(std::memory_order_relaxed)) gEndpointNews.store(false);
    gChipNews.store(false, std::memory_order_relaxed);
    bool moved = LinePass(false);
    bool received = false;
    for (LineBuffers& b : gBuffers)
        if (QueueCount(b.toPc) > 0) received = true;
    gDoor.receivedAtLook = received;
    gDoor.lastLookNs = NowNs();
    return moved;
}

// A look the door's release makes now and then while it is busy: when an
// endpoint has news, the chip side wants something carried out (room the
// line waits for among it), a line buffer fills, and at least every
// kLookEveryNs (a busy door's output waits that long at most; a waiting
// door's goes out as it sleeps).
bool LookDue() {
    if (gEndpointNews.load(std::memory_order_relaxed) || gChipNews.load(std::memory_order_relaxed)) return true;
    for (LineBuffers& b : gBuffers)
        if (QueueCount(b.fromPc) >= kLookAtBytes || b.wantCredit.load(std::memory_order_relaxed)) return true;
    return NowNs() - gDoor.lastLookNs >= kLookEveryNs;
}

// A look of a busy door, now; 'descriptors' when what they say counts
// (not for a buffer that only needs sending).
void QuickLook(bool descriptors) {
    if (gDoor.heldForWait) return;  // inside the wait, which carries it all out
    if (!gLineOwner.try_lock()) {
        // The line thread hands the line back; the tick watches the door
        // again meanwhile.
        NoteLookRefused();
        if (!gDoor.tickArmed.load(std::memory_order_relaxed)) ArmTick(true);
        return;
    }
    if (descriptors) {
        pollfd fds[kBusPollMax];
        int timeout = 0;
        PollPlan plan = EndpointsPollSet(fds, &timeout);
        if (plan.total > 0 && poll(fds, static_cast<nfds_t>(plan.total), 0) > 0) EndpointsReady(fds, plan);
    }
    DoorPass();
    gLineOwner.unlock();
    // Back from a spell the line thread served: the tick again.
    if (!gDoor.tickArmed.load(std::memory_order_relaxed)) ArmTick(true);
}

struct PowerOn {
    PowerOn() { PcReset(); }
} gPowerOn;

}  // namespace

void BusSetLineSide(int port, const BusLineSide* side) {
    if (port < 1 || port > kPorts) return;
    gChipOwn[port - 1].side = side;
    gChipOwn[port - 1].lines = -1;
    if (gBusRunning.load(std::memory_order_relaxed)) BusServe(port);
}

bool BusLineEventPending() { return gBusLineEvent.load(); }

void BusServe(int port, int what) {
    if (!gBusRunning.load(std::memory_order_relaxed) || port < 1 || port > kPorts) return;
    // A transmitter takes a character's time to empty: a routine that writes
    // THR does not meet it empty again before its next look at IIR, so a
    // routine that has nothing more to send turns the transmit interrupt
    // off first, and no request is left behind it.
    if (what == kServeSend && CpuInRoutine()) {
        gBusSendDue.store(gBusSendDue.load(std::memory_order_relaxed) | (1u << (port - 1)), std::memory_order_relaxed);
        return;
    }
    bool news = false;
    if (ChipTransfer(port, what, &news)) NoteChipWork(news);
    // A transmitter that fills its line buffer is sent from at once.
    if (QueueCount(gBuffers[port - 1].fromPc) >= kLookAtBytes && !gInTick.load(std::memory_order_relaxed)) QuickLook(false);
}

void BusServeAll() {
    if (!gBusRunning.load(std::memory_order_relaxed)) return;
    gBusLineEvent.store(false);
    bool news = false;
    if (ChipPass(&news)) NoteChipWork(news);
}

namespace {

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

void PcReset() {
    PicReset();
    Uart8250Reset();
    CpuReset();
    for (int i = 0; i < kPorts; ++i) {
        LineBuffers& b = gBuffers[i];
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

void PcWireIrq(int port, int irq) {
    if (port >= 1 && port <= kPorts) Uart8250SetIrq(port - 1, irq);
}

void BusStart() {
    if (gBusRunning.load()) return;
    static bool stopAtExit = false;
    if (!stopAtExit) {
        stopAtExit = true;
        std::atexit(StopAtExit);
    }
    if (gWakeFd.load() < 0) gWakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    AttachCpuThread();
    // One pass of each side before the PC runs: the chips hold the
    // endpoints' modem lines from the start, so a carrier test right after
    // start-up does not depend on when the line is first looked at.
    bool news = false;
    ChipPass(&news);
    LinePass(false);
    ChipPass(&news);
    gBusLineEvent.store(false);
    gStop.store(false);
    gTakeOver.store(false);
    gBusRunning.store(true);
    CpuSetRunning(true);
    gThread = std::thread(Run);
    ArmTick(true);
}

void BusStop() {
    if (!gBusRunning.load()) return;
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
    ArmTick(false);
    gStop.store(true);
    WakeLineThread();
    gThread.join();
    gTakeOver.store(false);
    gBusRunning.store(false);
    CpuSetRunning(false);
}


void BusTakeInterrupts() {
    if (!gBusRunning.load(std::memory_order_relaxed)) return;
    if (tCpuGeneration != gCpuGeneration.load(std::memory_order_relaxed)) BecomeCpuThread();
    if (gCpuInside.load(std::memory_order_relaxed) > 0 || CpuInRoutine()) return;
    // A door that reaches the PC but never a release (a loop on a port's
    // status) still looks at its line now and then.
    std::uint32_t steps = gSteps.load(std::memory_order_relaxed) + 1;
    gSteps.store(steps, std::memory_order_relaxed);
    if (steps % kStepsPerLook == 0 && !gInTick.load(std::memory_order_relaxed)) {
        NotePresent();
        if (LookDue()) QuickLook(true);
    }
    if (gBusLineEvent.load(std::memory_order_relaxed)) {
        CpuEnter();
        BusServeAll();
        CpuLeave();
    }
    if (CpuInterruptsEnabled() && PicPendingHint()) CpuDeliver();
    std::uint8_t due = gBusSendDue.load(std::memory_order_relaxed);
    if (due == 0) return;
    gBusSendDue.store(0, std::memory_order_relaxed);
    CpuEnter();
    for (int port = 1; port <= kPorts; ++port)
        if (due & (1u << (port - 1))) BusServe(port, kServeSend);
    CpuLeave();
    if (CpuInterruptsEnabled() && PicPendingHint()) CpuDeliver();
}

void BusLookIfDue() {
    if (!gBusRunning.load(std::memory_order_relaxed) || gInTick.load(std::memory_order_relaxed)) return;
    NotePresent();
    if (!LookDue()) return;
    QuickLook(true);
    BusTakeInterrupts();
}

int BusWaitBegin(pollfd* fds, int* timeout) {
    if (!gBusRunning.load(std::memory_order_relaxed)) return 0;
    if (!gLineOwner.try_lock()) {
        ArmTick(false);
        // The line thread serves: it wakes this wait when it gives back.
        NoteLookRefused();
        return 0;
    }
    gDoor.heldForWait = true;
    bool moved = DoorPass();
    // What came in reaches the chips and their interrupts are taken; what
    // the chip side then gave or made room for is carried out before the
    // sleep, and is news that ends it at once.
    BusTakeInterrupts();
    bool news = false;
    bool chipWork = gCpuInside.load(std::memory_order_relaxed) == 0 && !CpuInRoutine() && ChipPass(&news);
    bool again = LinePass(false);
    PollPlan plan = EndpointsPollSet(fds, timeout);
    gWaitPlan = plan;
    gDoorAsleep.store(true);
    // Whatever reached the chips or the endpoints after the last look ends
    // the wait at once.
    if (gBusLineEvent.load() || gEndpointNews.load() || (moved && gDoor.receivedAtLook) || chipWork || again) *timeout = 0;
    // The tick would only wake the sleep.
    if (*timeout != 0) ArmTick(false);
    return plan.total;
}

void BusWaitEnd(const pollfd* fds) {
    if (!gBusRunning.load(std::memory_order_relaxed)) return;
    if (gDoor.heldForWait) {
        gDoorAsleep.store(false);
        EndpointsReady(fds, gWaitPlan);
        DoorPass();
        gDoor.heldForWait = false;
        gLineOwner.unlock();
    }
    ArmTick(true);
    BusTakeInterrupts();
}

void BusWake() {
    gEndpointNews.store(true);
    if (gDoorAsleep.load()) HostIdleWake();
    NoteServingWork();
}

bool BusStepPass() {
    // The line first, so that the chips meet fresh credit.
    bool news = false;
    bool moved = LinePass(false);
    {
        PcHold hold;
        if (ChipPass(&news)) moved = true;
    }
    if (LinePass(false)) moved = true;
    {
        PcHold hold;
        if (ChipPass(&news)) moved = true;
    }
    gBusLineEvent.store(false);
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
