// Local key latency: a key written to the console's input is returned by
// GetKey how soon? 1,000 keys at irregular gaps, so the idle wait is in every
// state between busy and deep sleep when a key arrives.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "door/door_state.h"
#include "door/key_input.h"
#include "platform/program.h"

namespace {

constexpr int kKeys = 1000;

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    setenv("DOORKIT_CONSOLE", "headless", 1);
    PlatformStart(argc, argv);
    DoorState.LocalMode = true;
    DoorState.GraphicsMode = kAsciiGraphics;
    DoorState.MinutesLeft = 60;

    std::vector<Clock::time_point> sent(kKeys);
    std::atomic<int> written{0};
    std::thread writer([&] {
        unsigned seed = 12345;
        for (int i = 0; i < kKeys; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Gaps from 0 to 40 ms, with a few long ones for the deepest sleep.
            int gapUs = static_cast<int>(seed % 40000) + (i % 50 == 0 ? 300000 : 0);
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
            sent[static_cast<size_t>(i)] = Clock::now();
            written.store(i + 1, std::memory_order_release);
            char k = static_cast<char>('a' + i % 26);
            if (write(fds[1], &k, 1) != 1) break;
        }
    });

    std::vector<double> latencyMs;
    for (int i = 0; i < kKeys; ++i) {
        GetKey();
        auto got = Clock::now();
        while (written.load(std::memory_order_acquire) <= i) {}
        latencyMs.push_back(std::chrono::duration<double, std::milli>(got - sent[static_cast<size_t>(i)]).count());
    }
    writer.join();
    std::sort(latencyMs.begin(), latencyMs.end());
    auto at = [&](double q) { return latencyMs[static_cast<size_t>(q * (latencyMs.size() - 1))]; };
    std::printf("key_latency_bench: %d local keys through GetKey\n", kKeys);
    std::printf("  median %.3f ms, p99 %.3f ms, max %.3f ms (target p99 at most 2 ms)\n", at(0.5), at(0.99),
                latencyMs.back());
    return 0;
}
