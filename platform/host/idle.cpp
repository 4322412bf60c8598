#include "platform/host/idle.h"

#include "platform/host/clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

// Releases in a row with nothing happening before the first sleep, so a
// door busy with output or keys never waits.
constexpr int kBusyReleases = 8;
// ... and this long since the last activity or wake: while the serial line
// moves, the bus answers within microseconds but far less often than the
// door looks, and a sleep would cost a wake per byte.
constexpr auto kBusySpell = std::chrono::microseconds(500);
// A quiet door sleeps to the next whole second of the door clock: a door
// that loops on the clock is never later than that, and nothing else is
// driven by time. A clock held still (tests) still wakes once a second.
constexpr int kLongestSleepMs = 1000;
constexpr long kMsPerClockSecond = 1000;

// What the one wait watches, in this order.
enum WaitSources { kSourceInput, kSourceEvent, kWaitSources };

bool gActivity = false;
int gQuietReleases = 0;
std::chrono::steady_clock::time_point gQuietSince;  // at the kBusyReleases-th quiet release
HostIdleStats gStats;
HostIdleSources gSources;
std::atomic<int> gEventFd{-1};
// Set from the first wake until the wait reads the event empty, so a
// stream of received bytes costs one write, not one per byte.
std::atomic<bool> gWakePending{false};
// Set by every wake, taken by the next release: while bytes move on the
// serial line the door is busy and its releases do not sleep.
std::atomic<bool> gWoken{false};

// Real milliseconds until the door clock's next whole second.
int MsToNextClockSecond() {
    ClockTime now = ClockNow();
    double ms = static_cast<double>((100 - now.hundredths) * kMsPerClockSecond / 100) / ClockRate();
    if (ms >= kLongestSleepMs) return kLongestSleepMs;
    return ms < 1 ? 1 : static_cast<int>(ms + 0.999);
}

// A door that looks again at once only takes the chips' lock from the bus
// thread it waits for: a quiet release without a sleep pauses briefly.
constexpr int kQuietPauses = 16;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    for (int i = 0; i < kQuietPauses; ++i) __builtin_ia32_pause();
#endif
}

// Emptied before the flag drops: a wake that still found the flag set came
// before this, and the woken door looks again anyway.
void DrainEvent(int fd) {
    std::uint64_t count = 0;
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
    gWakePending.store(false);
}

}  // namespace

void HostIdleStart() {
    if (gEventFd.load() < 0) gEventFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

void HostNoteActivity() { gActivity = true; }

bool HostIdleRelease() {
    ++gStats.releases;
    // A look before the exchange: the bus writes the flag on every pass
    // while bytes move, and a write here each time would contend with it.
    bool woken = gWoken.load(std::memory_order_relaxed) && gWoken.exchange(false);
    if (gActivity || woken) {
        if (!gActivity) Pause();  // the line moves: the bus answers in a moment
        gActivity = false;
        gQuietReleases = 0;
        return false;
    }
    if (gQuietReleases <= kBusyReleases) ++gQuietReleases;
    if (gQuietReleases < kBusyReleases) {
        Pause();
        return false;
    }
    auto now = std::chrono::steady_clock::now();
    if (gQuietReleases == kBusyReleases) {
        gQuietSince = now;
        ++gQuietReleases;
    }
    if (now - gQuietSince < kBusySpell) {
        Pause();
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
    pollfd sources[kWaitSources];
    sources[kSourceInput] = {gSources.inputFd, POLLIN, 0};
    sources[kSourceEvent] = {gEventFd.load(), POLLIN, 0};
    int ready = poll(sources, kWaitSources, timeout);
    if (ready > 0 && (sources[kSourceEvent].revents & POLLIN)) DrainEvent(sources[kSourceEvent].fd);
    return ready > 0;
}

void HostIdleSetSources(const HostIdleSources& sources) { gSources = sources; }

HostIdleStats HostIdleCounts() { return gStats; }

int HostIdleEventFd() { return gEventFd.load(); }

void HostIdleWake() {
    if (!gWoken.load(std::memory_order_relaxed)) gWoken.store(true);
    int fd = gEventFd.load();
    if (fd < 0 || gWakePending.load() || gWakePending.exchange(true)) return;
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}
