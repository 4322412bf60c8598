#include "platform/pc/door_looks.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/clock.h"

std::atomic<std::uint8_t> gBusSendDue{0};

namespace {

// News from an endpoint's own thread or a signal: the door's next release
// looks at the line.
std::atomic<bool> gEndpointNews{false};
// The chip side changed what only a look carries out (DTR/RTS, the speed,
// room the line waits for). Door's thread, its signal handler included.
std::atomic<bool> gChipNews{false};
// The door sleeps in its idle wait (announced before it looks a last time).
std::atomic<bool> gDoorAsleep{false};
// Steps of the door's thread; every kStepsPerLook-th may look.
std::atomic<std::uint32_t> gSteps{0};
constexpr std::uint32_t kStepsPerLook = 256;
// How long a busy door's releases go without a look.
constexpr std::int64_t kLookEveryNs = 4'000'000;

// Times the door came to its line (looks, releases, runs of port
// accesses); the interrupt tick compares them from tick to tick.
std::atomic<std::uint32_t> gLooks{0};
std::atomic<std::uint32_t> gLooksAtTick{0};
// The tick's handler runs: it makes no look (the endpoints' code is not
// for a signal handler).
std::atomic<bool> gInTick{false};

// The door's thread: the one that last reached a step boundary (a test may
// run its door on a thread other than the one that started the line), and
// a count of such changes that each thread compares with its own mark.
std::atomic<pthread_t> gCpuThread{};
std::atomic<std::uint32_t> gCpuGeneration{0};
thread_local std::uint32_t tCpuGeneration = ~0u;

// The interrupt tick: a timer that signals the door's thread while it is
// away from the idle wait.
struct Tick {
    timer_t timer{};
    bool made = false;
    pid_t thread = 0;
    std::atomic<bool> armed{false};  // the tick's handler disarms it too
};
Tick gTick;

// The door's thread's own.
struct DoorOwn {
    bool heldForWait = false;  // the wait holds the line
    std::int64_t lastLookNs = 0;
    bool receivedAtLook = false;
    PollPlan waitPlan;  // the entries of the door's wait
};
DoorOwn gDoor;

// The door came to its line: the tick leaves the line to it.
void NotePresent() { gLooks.store(gLooks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

// In the tick's handler (timer_settime is async-signal-safe).
void DisarmTickHere() {
    if (!gTick.made) return;
    gTick.armed.store(false, std::memory_order_relaxed);
    itimerspec none{};
    timer_settime(gTick.timer, 0, &none, nullptr);
}

// Every kBusInterruptDelayMs while the door is away from the idle wait: a
// door that made no look for a whole tick has the line thread move its
// line; what the line side raised is taken here unless the door is inside
// the PC (it takes it as it leaves).
void OnInterruptSignal(int) {
    int saved = errno;
    if (pthread_equal(pthread_self(), gCpuThread.load(std::memory_order_relaxed))) {
        gInTick.store(true, std::memory_order_relaxed);
        std::uint32_t looks = gLooks.load(std::memory_order_relaxed);
        // The line thread serves from now on, and signals the door only
        // when an interrupt waits for it: a door asleep outside the idle
        // wait is not woken every tick.
        if (looks == gLooksAtTick.load(std::memory_order_relaxed) && AwayLineTakeOver(pthread_self())) DisarmTickHere();
        gLooksAtTick.store(looks, std::memory_order_relaxed);
        BusTakeInterrupts();
        gInTick.store(false, std::memory_order_relaxed);
    }
    errno = saved;
}

// The tick goes to the thread that is the door now (Linux's thread id).
void MakeTickFor(pid_t self) {
    if (gTick.made) timer_delete(gTick.timer);
    sigevent sev{};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = kBusInterruptSignal;
    sev._sigev_un._tid = self;
    gTick.made = timer_create(CLOCK_MONOTONIC, &sev, &gTick.timer) == 0;
    gTick.thread = self;
}

// The calling thread is the door's from now on.
void BecomeCpuThread() {
    gCpuThread.store(pthread_self(), std::memory_order_relaxed);
    tCpuGeneration = gCpuGeneration.load(std::memory_order_relaxed) + 1;
    gCpuGeneration.store(tCpuGeneration, std::memory_order_relaxed);
    if (BusRunning() && gTick.armed.load(std::memory_order_relaxed)) ArmTick(true);
}

bool TickArmed() { return gTick.armed.load(std::memory_order_relaxed); }

// The door moves its line itself: the endpoints' news and the bytes each
// way. Holds the line. Answers whether anything moved or was news.
bool DoorPass() {
    NotePresent();
    if (gEndpointNews.load(std::memory_order_relaxed)) gEndpointNews.store(false);
    gChipNews.store(false, std::memory_order_relaxed);
    bool moved = LinePass(false);
    gDoor.receivedAtLook = LineAnyReceived();
    gDoor.lastLookNs = ClockLookNs();
    return moved;
}

// A look of a busy door is due when an endpoint has news, the chip side
// wants something carried out (room the line waits for among it), a line
// buffer fills, and at least every kLookEveryNs (a busy door's output waits
// that long at most; a waiting door's goes out as it sleeps).
bool LookDue() {
    if (gEndpointNews.load(std::memory_order_relaxed) || gChipNews.load(std::memory_order_relaxed)) return true;
    if (LineBuffersPress()) return true;
    return ClockSteadyNs() - gDoor.lastLookNs >= kLookEveryNs;
}

// The look itself, the line held: the endpoints' descriptors when
// 'descriptors', then the bytes each way.
void LookNow(bool descriptors) {
    LineLook look;
    if (descriptors) {
        pollfd fds[kBusPollMax];
        int timeout = 0;
        PollPlan plan = EndpointsPollSet(fds, &timeout);
        if (plan.total > 0 && poll(fds, static_cast<nfds_t>(plan.total), 0) > 0) EndpointsReady(fds, plan);
    }
    DoorPass();
}

// A look of a busy door, now; 'descriptors' when what they say counts
// (not for a buffer that only needs sending).
void QuickLook(bool descriptors) {
    if (gDoor.heldForWait) return;  // inside the wait, which carries it all out
    if (!gLineOwner.try_lock()) {
        // The line thread hands the line back; the tick watches the door
        // again meanwhile.
        NoteLookRefused();
        if (!TickArmed()) ArmTick(true);
        return;
    }
    LookNow(descriptors);
    gLineOwner.unlock();
    // Back from a spell the line thread served: the tick again.
    if (!TickArmed()) ArmTick(true);
}

// What the chip side left for the line side reaches whoever holds the line.
void NoteChipWork(bool news) {
    if (news && !gChipNews.load(std::memory_order_relaxed)) gChipNews.store(true, std::memory_order_relaxed);
    NoteServingWork();
}

// The chip sides meet what the line side raised, inside the PC.
void TakeLineEvent() {
    CpuEnter();
    BusServeAll();
    CpuLeave();
}

// The transmitters routines filled, emptied as the routines ended.
void SendDue() {
    std::uint8_t due = gBusSendDue.load(std::memory_order_relaxed);
    if (due == 0) return;
    gBusSendDue.store(0, std::memory_order_relaxed);
    CpuEnter();
    for (int port = 1; port <= kLinePorts; ++port)
        if (due & (1u << (port - 1))) BusServe(port, kServeSend);
    CpuLeave();
    if (CpuInterruptsEnabled() && PicPendingHint()) CpuDeliver();
}

}  // namespace

const HostIdleLines kBusIdleLines = {BusLookIfDue, BusWaitBegin, BusWaitEnd};

void BusServe(int port, int what) {
    if (!BusRunning() || port < 1 || port > kLinePorts) return;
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
    if (LineBufferHalfFull(port) && !gInTick.load(std::memory_order_relaxed)) QuickLook(false);
}

void BusServeAll() {
    if (!BusRunning()) return;
    gBusLineEvent.store(false);
    bool news = false;
    if (ChipPass(&news)) NoteChipWork(news);
}

void BusTakeInterrupts() {
    if (!BusRunning()) return;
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
    if (gBusLineEvent.load(std::memory_order_relaxed)) TakeLineEvent();
    if (CpuInterruptsEnabled() && PicPendingHint()) CpuDeliver();
    SendDue();
}

void BusLookIfDue() {
    if (!BusRunning() || gInTick.load(std::memory_order_relaxed)) return;
    NotePresent();
    if (!LookDue()) return;
    QuickLook(true);
    BusTakeInterrupts();
}

int BusWaitBegin(pollfd* fds, int* timeout) {
    if (!BusRunning()) return 0;
    if (!gLineOwner.try_lock()) {
        ArmTick(false);
        // The line thread serves: it wakes this wait when it gives back.
        NoteLookRefused();
        return 0;
    }
    gDoor.heldForWait = true;
    LineLook look;
    bool moved = DoorPass();
    // What came in reaches the chips and their interrupts are taken; what
    // the chip side then gave or made room for is carried out before the
    // sleep, and is news that ends it at once.
    BusTakeInterrupts();
    bool news = false;
    bool chipWork = gCpuInside.load(std::memory_order_relaxed) == 0 && !CpuInRoutine() && ChipPass(&news);
    bool again = LinePass(false);
    gDoor.waitPlan = EndpointsPollSet(fds, timeout);
    gDoorAsleep.store(true);
    // Whatever reached the chips or the endpoints after the last look ends
    // the wait at once.
    if (gBusLineEvent.load() || gEndpointNews.load() || (moved && gDoor.receivedAtLook) || chipWork || again) *timeout = 0;
    // The tick would only wake the sleep.
    if (*timeout != 0) ArmTick(false);
    return gDoor.waitPlan.total;
}

void BusWaitEnd(const pollfd* fds) {
    if (!BusRunning()) return;
    if (gDoor.heldForWait) {
        LineLook look;
        gDoorAsleep.store(false);
        EndpointsReady(fds, gDoor.waitPlan);
        DoorPass();
        gDoor.heldForWait = false;
        gLineOwner.unlock();
    }
    ArmTick(true);
    BusTakeInterrupts();
}

bool BusLineEventPending() { return gBusLineEvent.load(); }

void ArmTick(bool on) {
    static thread_local pid_t tSelf = gettid();
    pid_t self = tSelf;
    bool armed = gTick.armed.load(std::memory_order_relaxed);
    if (on && armed && gTick.thread == self) return;
    if (!on && !armed) return;
    if (on && (!gTick.made || gTick.thread != self)) MakeTickFor(self);
    if (!gTick.made) return;
    itimerspec period{};
    if (on) {
        period.it_value.tv_nsec = kBusInterruptDelayMs * 1'000'000L;
        period.it_interval = period.it_value;
        gLooksAtTick.store(gLooks.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    gTick.armed.store(on, std::memory_order_relaxed);
    timer_settime(gTick.timer, 0, &period, nullptr);
}

void DoorLooksAttach() {
    BecomeCpuThread();
    struct sigaction sa {};
    sa.sa_handler = OnInterruptSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kBusInterruptSignal, &sa, nullptr);
}

void BusWake() {
    gEndpointNews.store(true);
    if (gDoorAsleep.load()) HostIdleWake();
    NoteServingWork();
}
