#include "platform/host/endpoint_wake.h"

#include <atomic>

namespace {

std::atomic<void (*)()> gWake{nullptr};

}  // namespace

void EndpointsWake() {
    void (*wake)() = gWake.load(std::memory_order_acquire);
    if (wake != nullptr) wake();
}

void EndpointsSetWake(void (*wake)()) { gWake.store(wake, std::memory_order_release); }
