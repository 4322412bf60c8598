/*
 * Signals add up in an eventfd's counter, so one drain clears them all: three signals read as 3,
 * then 0.
 */
#include "platform/host/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

int WakeEventMake() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void WakeEventSignal(int fd) {
    if (fd < 0) return;
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

void WakeEventDrain(int fd) {
    std::uint64_t count = 0;
    // On a zero counter this fails at once rather than blocking.
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
}
