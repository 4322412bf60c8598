// The test door with a caller on a loopback socket, through each driver:
// the echo latency of 1,000 keys typed at "Type a String!: " (a byte sent,
// its echo back), and the CPU share and wakeups of the door, all threads
// counted, while it waits for the caller's next key.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeys = 1000;
constexpr double kIdleSeconds = 5.0;

bool ReadUntil(int fd, std::string& got, const std::string& text, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (got.find(text) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Keeps the sysop's pty drained so that the door never waits on it.
void Drain(int master, const bool* stop) {
    while (!*stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            if (read(master, buf, sizeof buf) <= 0) return;
        }
    }
}

void Run(const char* driver, bool fossil) {
    std::string dir = MakeCallerDoorDir(38400);
    std::string endpoint;
    int lfd = ListenOnLoopback(endpoint);

    int master = -1;
    winsize size{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm", 1);
        setenv("DOORKIT_COM1", endpoint.c_str(), 1);
        if (fossil) {
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, "/F", static_cast<char*>(nullptr));
        } else {
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    bool stop = false;
    std::thread drain(Drain, master, &stop);
    pollfd p{lfd, POLLIN, 0};
    int caller = poll(&p, 1, 5000) > 0 ? accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    int one = 1;
    if (caller >= 0) setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string got;
    bool atPrompt = caller >= 0 && ReadUntil(caller, got, "Type a String!: ", 5000);

    // Idle first, with the caller attached and silent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ThreadUsage before = ReadThreadUsage(pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    ThreadUsage after = ReadThreadUsage(pid);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    // Then the keys, at irregular gaps so that the door is sometimes
    // asleep in its idle wait when one comes.
    std::vector<double> ms;
    unsigned seed = 12345;
    for (int i = 0; i < kKeys && atPrompt; ++i) {
        seed = seed * 1103515245 + 12345;
        std::this_thread::sleep_for(std::chrono::microseconds((seed >> 16) % 3000));
        char key = static_cast<char>('a' + i % 26);
        got.clear();
        auto s = Clock::now();
        if (write(caller, &key, 1) != 1) break;
        if (!ReadUntil(caller, got, std::string(1, key), 2000)) break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))]; };

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    stop = true;
    drain.join();
    if (caller >= 0) close(caller);
    close(lfd);
    close(master);
    std::filesystem::remove_all(dir);

    std::printf("%s driver%s:\n", driver, atPrompt ? "" : " (prompt not seen)");
    std::printf("  echo latency over %zu keys: median %.3f ms, p99 %.3f ms (target p99 1 ms)\n", ms.size(), pct(0.5),
                pct(0.99));
    std::printf("  waiting for the caller, %.1f s: CPU %.4f %% of one core (target 0.05 %%), %.1f wakeups a second "
                "(target 1.5)\n",
                wall, (after.cpuSeconds - before.cpuSeconds) / wall * 100.0,
                static_cast<double>(after.switches - before.switches) / wall);
}

}  // namespace

int main() {
    std::printf("remote_caller_bench: the test door with a caller on a loopback socket at 38400\n");
    Run("UART", false);
    Run("FOSSIL", true);
    return 0;
}
