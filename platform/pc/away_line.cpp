#include "platform/pc/away_line.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/host/idle.h"
#include "platform/host/wake_event.h"
#include "platform/pc/line_buffers.h"

std::mutex gLineOwner;

namespace {

using Clock = std::chrono::steady_clock;

// Something for the line thread while it serves, and whether it sleeps.
std::atomic<bool> gLineWork{false};
std::atomic<bool> gLineAsleep{false};
std::atomic<int> gWakeFd{-1};
std::atomic<bool> gStop{false};
std::thread gThread;
// Looks the door could not make because the line thread served.
std::atomic<std::uint32_t> gLooksRefused{0};
// The line thread is asked to serve, or serves; and the door's thread it
// signals meanwhile.
std::atomic<bool> gTakeOver{false};
std::atomic<pthread_t> gDoorThread{};

void WakeLineThread() { WakeEventSignal(gWakeFd.load()); }

// The line thread's one wait while it serves: its wake, every endpoint's
// descriptors and the endpoints' own deadlines.
void Sleep(int timeout) {
    pollfd fds[1 + kHostIdleLinesMax];
    fds[0] = pollfd{gWakeFd.load(), POLLIN, 0};
    PollPlan plan = EndpointsPollSet(fds + 1, &timeout);
    int ready = poll(fds, static_cast<nfds_t>(1 + plan.total), timeout);
    if (ready < 0) return;
    if (fds[0].revents & POLLIN) WakeEventDrain(fds[0].fd);
    EndpointsReady(fds + 1, plan);
}

// Since when an event waits for the door, and whether it was signalled:
// the tick is off while the line thread serves.
struct Pending {
    Clock::time_point since{};
    bool waiting = false;
    bool signalled = false;
    std::uint32_t eventsAtSignal = 0;
};

// Signals the door once an event waited kBusInterruptDelayMs for it;
// answers how long the line thread may sleep (-1: no bound).
int SignalDoorIfDue(Pending& p) {
    if (!gBusLineEvent.load()) {
        p.waiting = false;
        return -1;
    }
    auto now = Clock::now();
    std::uint32_t events = gBusLineEvents.load(std::memory_order_relaxed);
    // A raise after the signal is news whose bound counts afresh.
    if (!p.waiting || (p.signalled && events != p.eventsAtSignal)) p = Pending{now, true, false, 0};
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - p.since).count();
    if (waited >= kBusInterruptDelayMs && !p.signalled) {
        p.signalled = true;
        p.eventsAtSignal = events;
        pthread_kill(gDoorThread.load(), kBusInterruptSignal);
    }
    return p.signalled ? -1 : static_cast<int>(kBusInterruptDelayMs - waited);
}

// The line thread moves the line until the door's next look is refused.
void Serve() {
    std::unique_lock<std::mutex> hold(gLineOwner);
    std::uint32_t refused = gLooksRefused.load();
    Pending pending;
    while (!gStop.load() && gLooksRefused.load() == refused) {
        gLineAsleep.store(false);
        gLineWork.store(false);
        if (LinePass(true)) continue;
        int timeout = SignalDoorIfDue(pending);
        // Announce the sleep, then look at the flags once more: whatever
        // the door changed before it saw the announcement is found here.
        gLineAsleep.store(true);
        if (gStop.load() || gLineWork.load() || gLooksRefused.load() != refused) continue;
        Sleep(timeout);
    }
    gLineAsleep.store(false);
    gTakeOver.store(false);
    hold.unlock();
    // A door that found the line taken sleeps without its descriptors: it
    // looks again, and holds the line from then on.
    HostIdleWake();
}

// The line thread: asleep on its wake until the tick finds the door away,
// then the line's mover until the door looks again.
void Run() {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults stay deliverable here, as on every thread.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    while (!gStop.load()) {
        if (gTakeOver.load()) {
            Serve();
            continue;
        }
        pollfd wake{gWakeFd.load(), POLLIN, 0};
        if (poll(&wake, 1, -1) > 0 && (wake.revents & POLLIN)) WakeEventDrain(wake.fd);
    }
    gLineAsleep.store(false);
}

}  // namespace

// A serving line thread not yet announced asleep looks at the work flag
// before it sleeps, so only a sleeping one needs the event.
void NoteServingWork() {
    if (!gTakeOver.load()) return;
    gLineWork.store(true);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

void NoteLookRefused() {
    gLooksRefused.fetch_add(1);
    if (gLineAsleep.load() && gLineAsleep.exchange(false)) WakeLineThread();
}

bool AwayLineTakeOver(pthread_t door) {
    if (gTakeOver.load() || gTakeOver.exchange(true)) return false;
    gDoorThread.store(door);
    WakeLineThread();
    return true;
}

void AwayLineStart() {
    if (gWakeFd.load() < 0) gWakeFd.store(WakeEventMake());
    gStop.store(false);
    gTakeOver.store(false);
    gThread = std::thread(Run);
}

void AwayLineStop() {
    gStop.store(true);
    WakeLineThread();
    gThread.join();
    gTakeOver.store(false);
}
