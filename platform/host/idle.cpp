#include "platform/host/idle.h"

#include "platform/host/clock.h"
#include "platform/host/wake_event.h"

#include <poll.h>

#include <atomic>
#include <cstdint>

namespace {

// Releases that return at once after news, before one sleeps: a waiting
// door reads its slow facts (the carrier, the clock) only every few looks,
// and the look that reads the news must not come a sleep later. A count of
// looks, not a spell of time.
constexpr int kLooksAfterNews = 16;

// A quiet door sleeps to the next whole second of the door clock: a door
// that loops on the clock is never later than that, and nothing else is
// driven by time. A clock held still (tests) still wakes once a second.
constexpr int kLongestSleepMs = 1000;
constexpr long kMsPerClockSecond = 1000;

// What the one wait watches, in this order.
enum WaitSources { kSourceInput, kSourceEvent, kWaitSources };

// Set on the door's thread (also by the interrupt signal's handler there).
std::atomic<bool> gActivity{false};
int gQuietReleases = kLooksAfterNews;
HostIdleStats gStats;
HostIdleSources gSources;
// The local input's looks: when the last was, whether a release that did
// not sleep came after it, and whether a caller's line brought bytes since
// (then the sysop's keys are looked at first, so a local key still wins).
std::int64_t gInputLookMs = -1;
bool gReleasedSinceInputLook = false;
std::atomic<bool> gLineInputSinceLook{false};
constexpr std::int64_t kInputLookEveryMs = 1;
std::atomic<int> gEventFd{-1};
// Set from the first wake until the wait reads the event empty, so a
// stream of received bytes costs one write, not one per byte.
std::atomic<bool> gWakePending{false};
// The caller's lines, once they run.
std::atomic<const HostIdleLines*> gLines{nullptr};

void LookAtLines() {
    const HostIdleLines* lines = gLines.load(std::memory_order_acquire);
    if (lines != nullptr) lines->lookIfDue();
}

// Real milliseconds until the door clock's next whole second.
int MsToNextClockSecond() {
    ClockTime now = ClockNow();
    double ms = static_cast<double>((100 - now.hundredths) * kMsPerClockSecond / 100) / ClockRate();
    if (ms >= kLongestSleepMs) return kLongestSleepMs;
    return ms < 1 ? 1 : static_cast<int>(ms + 0.999);
}

// Emptied before the flag drops: a wake that still found the flag set came
// before this, and the woken door looks again anyway.
void DrainEvent(int fd) {
    WakeEventDrain(fd);
    gWakePending.store(false);
}

}  // namespace

void HostIdleStart() {
    if (gEventFd.load() < 0) gEventFd.store(WakeEventMake());
}

void HostNoteActivity() {
    if (!gActivity.load(std::memory_order_relaxed)) gActivity.store(true, std::memory_order_relaxed);
}

bool HostIdleRelease() {
    ++gStats.releases;
    // Output, a key, an interrupt or the driver at its buffers since the
    // last release: the door has work, and looks again at once. Otherwise,
    // after the few looks that follow news, it sleeps until something
    // reaches it; nothing spins.
    if (gActivity.load(std::memory_order_relaxed)) {
        gActivity.store(false, std::memory_order_relaxed);
        gQuietReleases = 0;
        gReleasedSinceInputLook = true;
        LookAtLines();
        return false;
    }
    if (gQuietReleases < kLooksAfterNews) {
        ++gQuietReleases;
        gReleasedSinceInputLook = true;
        LookAtLines();
        return false;
    }
    ++gStats.sleeps;
    HostIdleWait(MsToNextClockSecond());
    return true;
}

bool HostIdleWait(int milliseconds) {
    int timeout = milliseconds;
    if (gSources.escapeDueMs >= 0) {
        std::int64_t left = gSources.escapeDueMs - ClockSteadyMs();
        int escape = left > 0 ? static_cast<int>(left) : 0;
        if (timeout < 0 || escape < timeout) timeout = escape;
    }
    if (gSources.drawDueMs >= 0) {
        std::int64_t left = gSources.drawDueMs - ClockSteadyMs();
        int draw = left > 0 ? static_cast<int>(left) : 0;
        if (timeout < 0 || draw < timeout) timeout = draw;
    }
    // The caller's lines are waited on here too: the door's thread moves
    // them itself, before the sleep and after it.
    pollfd sources[kWaitSources + kHostIdleLinesMax];
    sources[kSourceInput] = {gSources.inputFd, POLLIN, 0};
    sources[kSourceEvent] = {gEventFd.load(), POLLIN, 0};
    const HostIdleLines* wired = gLines.load(std::memory_order_acquire);
    int lines = wired != nullptr ? wired->waitBegin(sources + kWaitSources, &timeout) : 0;
    int ready = poll(sources, static_cast<nfds_t>(kWaitSources + lines), timeout);
    if (ready > 0 && (sources[kSourceEvent].revents & POLLIN)) DrainEvent(sources[kSourceEvent].fd);
    if (ready < 0)
        for (int i = 0; i < lines; ++i) sources[kWaitSources + i].revents = 0;
    if (wired != nullptr) wired->waitEnd(sources + kWaitSources);
    // The wait looked at the sysop's keys too, unless a signal broke it off
    // or it saw some there.
    gInputLookMs = ClockSteadyMs();
    gReleasedSinceInputLook = ready >= 0 && !(ready > 0 && sources[kSourceInput].revents != 0);
    return ready > 0;
}

bool HostIdleInputLookDue() {
    return !gReleasedSinceInputLook || gLineInputSinceLook.load(std::memory_order_relaxed) ||
           ClockSteadyMs() - gInputLookMs >= kInputLookEveryMs;
}

void HostIdleNoteInputLook() {
    gInputLookMs = ClockSteadyMs();
    gReleasedSinceInputLook = false;
    gLineInputSinceLook.store(false, std::memory_order_relaxed);
}

void HostIdleNoteLineInput() {
    if (!gLineInputSinceLook.load(std::memory_order_relaxed)) gLineInputSinceLook.store(true, std::memory_order_relaxed);
}

void HostIdleSetSources(const HostIdleSources& sources) { gSources = sources; }

void HostIdleSetLines(const HostIdleLines* lines) { gLines.store(lines, std::memory_order_release); }

HostIdleStats HostIdleCounts() { return gStats; }

int HostIdleEventFd() { return gEventFd.load(); }

void HostIdleWake() {
    int fd = gEventFd.load();
    if (fd < 0 || gWakePending.load() || gWakePending.exchange(true)) return;
    WakeEventSignal(fd);
}
