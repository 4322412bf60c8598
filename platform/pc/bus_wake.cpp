// The bus thread's wake event and its sleep flag.
#include "platform/pc/bus_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/host/endpoint.h"

namespace {

std::atomic<int> gWakeFd{-1};
std::atomic<bool> gSleeping{false};
thread_local bool tOnBus = false;

}  // namespace

void BusWakeStart() {
    if (gWakeFd.load() < 0) gWakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

int BusWakeFd() { return gWakeFd.load(); }

void BusWakeOnBusThread() { tOnBus = true; }

bool BusWakeIsBusThread() { return tOnBus; }

void BusWakeSleeping(bool sleeping) { gSleeping.store(sleeping); }

void BusWakeAlways() {
    int fd = gWakeFd.load();
    if (fd < 0) return;
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

// Whoever changed what the bus looks at did so before this fence; a bus not
// yet announced asleep looks again after its own fence and finds it, so only
// a sleeping bus needs the event (and bytes in a stream cost no write each).
void BusKick() {
    if (tOnBus) return;
    BusWake();
}

void BusWake() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (gSleeping.load()) BusWakeAlways();
}
