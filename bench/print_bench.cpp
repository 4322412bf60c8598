// Output in local mode: 10,000 Print calls of 80 characters against the same
// screen updates written straight to the console model. Shows whether the
// time-slice release after every write costs anything while output flows.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "door/door_state.h"
#include "door/output.h"
#include "platform/console.h"
#include "platform/host/console_host.h"
#include "platform/host/idle.h"
#include "platform/program.h"

namespace {

constexpr int kCalls = 10000;
constexpr int kRounds = 5;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

String Line(int i) {
    String s;
    for (int c = 0; c < 78; ++c) TextAppendChar(s, static_cast<char>('A' + (i + c) % 26));
    TextAppend(s, "\r\n");
    return s;
}

double TimeDirect() {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) ConsoleWrite(Line(i));
    // Flushed before the clock is read, so the cost of the flush counts towards the direct figure.
    ConsoleHostFlush();
    return Seconds(std::chrono::steady_clock::now() - start);
}

double TimePrint() {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) Print(Line(i));
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    // Set ahead of PlatformStart, so that the variable is already in place for anything that reads
    // it during start-up.
    setenv("DOORKIT_CONSOLE", "headless", 1);
    PlatformStart(argc, argv);
    DoorState.GraphicsMode = kAsciiGraphics;
    DoorState.LocalMode = true;

    // Both start far above any real time, so the first round replaces them. Keeping the minimum
    // drops rounds slowed by other work on the machine, and running both ways in each round
    // exposes them to similar conditions.
    double direct = 1e9, printed = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        double d = TimeDirect();
        double p = TimePrint();
        if (d < direct) direct = d;
        if (p < printed) printed = p;
    }
    HostIdleStats idle = HostIdleCounts();
    std::printf("print_bench: %d calls of 80 characters, best of %d rounds\n", kCalls, kRounds);
    std::printf("  straight to the console model: %8.3f ms\n", direct * 1000);
    std::printf("  through Print (local mode):    %8.3f ms\n", printed * 1000);
    // The two minima may come from different rounds: 2.0 ms direct and 2.2 ms printed give 1.100.
    std::printf("  ratio Print / direct:          %8.3f (target at most 1.20)\n", printed / direct);
    std::printf("  releases %ld, of which slept %ld\n", idle.releases, idle.sleeps);
    return 0;
}
