// The UART driver with the line thread and an in-memory caller who sleeps
// while there is nothing to take or no room to give (so the figures are the
// door's, not a contest of threads that spin): bytes per second each way,
// interrupt entries per byte, and what a door waiting with the port
// installed costs (CPU share of one core and wakeups per second, all
// threads, over 5 seconds, read from /proc).
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "comm/uart_driver.h"
#include "platform/host/heap.h"
#include "platform/host/idle.h"
#include "platform/host/memory_endpoint.h"
#include "platform/multitasker.h"
#include "platform/pc/bus.h"

namespace {

constexpr long kBytes = 4L << 20;
std::atomic<long> gEntries{0};

void CountingService() {
    gEntries.fetch_add(1, std::memory_order_relaxed);
    UartService();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* way, long bytes, double seconds, long entries) {
    std::printf("%-26s %8.2f MB/s  %5.2f interrupt entries per byte\n", way, bytes / seconds / 1e6,
                static_cast<double>(entries) / static_cast<double>(bytes));
}

void Send() {
    String s;
    for (int i = 0; i < kTextMax; ++i) s.chars[i] = static_cast<char>('A' + i % 26);
    s.length = kTextMax;
    std::atomic<bool> done{false};
    std::thread outside([&] {
        std::uint8_t buf[4096];
        long taken = 0;
        while (taken < kBytes / kTextMax * kTextMax) {
            taken += MemoryEndpointTakeWaiting(1, buf, sizeof buf, 100);
        }
        done = true;
    });
    gEntries = 0;
    auto start = std::chrono::steady_clock::now();
    for (long sent = 0; sent + kTextMax <= kBytes; sent += kTextMax) UartSendString(1, s);
    outside.join();
    Report("UartSendString to caller", kBytes / kTextMax * kTextMax, Seconds(start), gEntries.load());
}

void Receive() {
    std::thread outside([] {
        std::uint8_t buf[4096];
        for (int i = 0; i < 4096; ++i) buf[i] = static_cast<std::uint8_t>(i);
        long pushed = 0;
        while (pushed < kBytes) {
            pushed += MemoryEndpointPushWaiting(1, buf, static_cast<int>(kBytes - pushed < 4096 ? kBytes - pushed : 4096), 100);
        }
    });
    gEntries = 0;
    auto start = std::chrono::steady_clock::now();
    for (long read = 0; read < kBytes; ++read) UartRead(1);
    double seconds = Seconds(start);
    outside.join();
    Report("caller to UartRead", kBytes, seconds, gEntries.load());
}

struct Usage {
    double cpuSeconds = 0;
    long switches = 0;
};

Usage Self() {
    Usage u;
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::ifstream sched(dir + "/schedstat");
        long long runNs = 0;
        sched >> runNs;
        u.cpuSeconds += static_cast<double>(runNs) / 1e9;
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::stol(line.substr(line.find(':') + 1));
    }
    closedir(d);
    return u;
}

// The door's wait for a key: the level test, then a time-slice release.
void Idle() {
    auto start = std::chrono::steady_clock::now();
    while (Seconds(start) < 1.0) GiveUpTimeSlice();  // settle into the long sleeps
    Usage before = Self();
    start = std::chrono::steady_clock::now();
    while (Seconds(start) < 5.0) {
        if (UartBufferLevel(1, 'I') != 256) UartTryRead(1);
        GiveUpTimeSlice();
    }
    double seconds = Seconds(start);
    Usage after = Self();
    std::printf("idle, port installed        %6.3f %% of a core  %5.2f wakeups/s (all threads)\n",
                100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds,
                static_cast<double>(after.switches - before.switches) / seconds);
}

}  // namespace

int main() {
    HeapReset(kDefaultHeapBytes);
    HostIdleStart();
    PcReset();
    UartStartup();
    MemoryEndpointAttach(1);
    BusStart();
    if (!UartInstall(1, 256, 32)) return 1;
    UartPorts[0].UartFlow.store(FlowRts);  // the caller holds its bytes while RTS is low
    UartSetLine(1, 115200, 8, 'N', 1);
    SetVector(0x0C, CountingService);
    while (UartCarrier(1) == 0) GiveUpTimeSlice();
    Send();
    Receive();
    Idle();
    UartRelease();
    BusStop();
    return 0;
}
