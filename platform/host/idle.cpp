#include "platform/host/idle.h"

#include "platform/host/console_host.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

// Releases in a row with nothing happening before the first sleep.
constexpr int kBusyReleases = 8;
// The first sleep is short so a key typed just after output is seen at once;
// later ones grow so an idle door wakes a few times a second at most.
constexpr int kFirstSleepMs = 2;
constexpr int kLongestSleepMs = 250;

bool gActivity = false;
int gQuietReleases = 0;
int gSleepMs = kFirstSleepMs;
HostIdleStats gStats;
// Set from the first wake until the idle wait reads the event empty, so a
// stream of bytes costs one write, not one per byte.
std::atomic<bool> gWakePending{false};
// Set by every wake, taken by the next release: while bytes move the door
// is busy and its releases do not sleep.
std::atomic<bool> gWoken{false};

}  // namespace

void HostNoteActivity() { gActivity = true; }

void HostIdleRelease() {
    ++gStats.releases;
    ConsoleHostFlush();
    bool woken = gWoken.exchange(false);
    if (gActivity || woken) {
        gActivity = false;
        gQuietReleases = 0;
        gSleepMs = kFirstSleepMs;
        return;
    }
    if (++gQuietReleases < kBusyReleases) return;
    ++gStats.sleeps;
    if (ConsoleHostWaitInput(gSleepMs)) {
        gSleepMs = kFirstSleepMs;
    } else if (gSleepMs < kLongestSleepMs) {
        gSleepMs = gSleepMs * 2 > kLongestSleepMs ? kLongestSleepMs : gSleepMs * 2;
    }
}

HostIdleStats HostIdleCounts() { return gStats; }

int HostIdleEventFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}


void HostIdleTakeWake() {
    // Emptied before the flag drops: a wake that finds the flag still set
    // comes before this return, and the woken wait looks again anyway.
    std::uint64_t count = 0;
    ssize_t n = read(HostIdleEventFd(), &count, sizeof count);
    (void)n;
    gWakePending.store(false);
}

void HostIdleWake() {
    gWoken.store(true);
    if (gWakePending.exchange(true)) return;
    std::uint64_t one = 1;
    ssize_t n = write(HostIdleEventFd(), &one, sizeof one);
    (void)n;
}
