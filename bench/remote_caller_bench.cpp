// The test door with a caller on a loopback socket, through each driver:
// the echo latency of 1,000 keys typed at "Type a String!: " (a byte sent,
// its echo back), and the CPU share and wakeups of the door, all threads
// counted, while it waits for the caller's next key; the CPU a typed key
// costs; and the CPU while a caller floods at 115200.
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

struct Door {
    std::string dir;
    int listener = -1;
    int master = -1;
    pid_t pid = -1;
    int caller = -1;
    bool stop = false;
    std::thread drain;
};

// The test door on a pty, its caller on a loopback socket at 'speed', until
// the first prompt (answers whether it came).
bool StartDoor(Door& d, int speed, bool fossil) {
    d.dir = MakeCallerDoorDir(speed);
    std::string endpoint;
    d.listener = ListenOnLoopback(endpoint);
    winsize size{25, 80, 0, 0};
    d.pid = forkpty(&d.master, nullptr, nullptr, &size);
    if (d.pid == 0) {
        if (chdir(d.dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm", 1);
        setenv("DOORKIT_COM1", endpoint.c_str(), 1);
        if (fossil) {
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, "/F", static_cast<char*>(nullptr));
        } else {
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    d.drain = std::thread(Drain, d.master, &d.stop);
    pollfd p{d.listener, POLLIN, 0};
    d.caller = poll(&p, 1, 5000) > 0 ? accept4(d.listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    int one = 1;
    if (d.caller >= 0) setsockopt(d.caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string got;
    return d.caller >= 0 && ReadUntil(d.caller, got, "Type a String!: ", 5000);
}

void StopDoor(Door& d) {
    kill(d.pid, SIGTERM);
    waitpid(d.pid, nullptr, 0);
    d.stop = true;
    d.drain.join();
    if (d.caller >= 0) close(d.caller);
    close(d.listener);
    close(d.master);
    std::filesystem::remove_all(d.dir);
}

bool Run(const char* driver, bool fossil) {
    Door door;
    bool atPrompt = StartDoor(door, 38400, fossil);
    pid_t pid = door.pid;
    int caller = door.caller;
    std::string got;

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
    ThreadUsage typingBefore = ReadThreadUsage(pid);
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
    ThreadUsage typingAfter = ReadThreadUsage(pid);
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))]; };
    StopDoor(door);

    std::printf("%s driver%s:\n", driver, atPrompt ? "" : " (prompt not seen)");
    std::printf("  echo latency over %zu keys: median %.3f ms, p99 %.3f ms (target p99 1 ms)\n", ms.size(), pct(0.5),
                pct(0.99));
    std::printf("  waiting for the caller, %.1f s: CPU %.4f %% of one core (target 0.05 %%), %.1f wakeups a second "
                "(target 1.5)\n",
                wall, (after.cpuSeconds - before.cpuSeconds) / wall * 100.0,
                static_cast<double>(after.switches - before.switches) / wall);
    std::printf("  CPU per key typed, all threads: %.4f ms (target 0.02 ms)\n",
                ms.empty() ? 0.0 : (typingAfter.cpuSeconds - typingBefore.cpuSeconds) * 1000.0 / ms.size());
    return atPrompt && ms.size() == kKeys;
}

// A caller who floods at 115200 (a letter and a backspace, again and
// again): the line paces the input to 11,520 characters a second, and the
// door echoes each. What the door's threads use meanwhile, in % of a core.
bool Flood(const char* driver, bool fossil) {
    Door door;
    bool atPrompt = StartDoor(door, 115200, fossil);
    fcntl(door.caller, F_SETFL, O_NONBLOCK);
    std::string pairs;
    for (int i = 0; i < 2048; ++i) pairs += i % 2 == 0 ? 'f' : '\b';
    auto flood = [&](double seconds) {
        long echoed = 0;
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            pollfd p{door.caller, POLLIN | POLLOUT, 0};
            poll(&p, 1, 10);
            if (p.revents & POLLOUT) {
                ssize_t n = write(door.caller, pairs.data(), pairs.size());
                (void)n;
            }
            char buf[8192];
            ssize_t n;
            while ((n = read(door.caller, buf, sizeof buf)) > 0) echoed += n;
        }
        return echoed;
    };
    flood(1.0);  // the line's queues fill and the pace settles
    ThreadUsage before = ReadThreadUsage(door.pid);
    auto t0 = Clock::now();
    long echoed = atPrompt ? flood(3.0) : 0;
    ThreadUsage after = ReadThreadUsage(door.pid);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    StopDoor(door);
    std::printf("%s driver%s, a caller flooding at 115200 for %.1f s: CPU %.1f %% of one core (target 5 %%), "
                "%.0f echo bytes a second\n",
                driver, atPrompt ? "" : " (prompt not seen)", wall, (after.cpuSeconds - before.cpuSeconds) / wall * 100.0,
                echoed / wall);
    return atPrompt && echoed > 0;
}

}  // namespace

int main() {
    std::printf("remote_caller_bench: the test door with a caller on a loopback socket at 38400\n");
    bool ok = Run("UART", false);
    ok = Run("FOSSIL", true) && ok;
    ok = Flood("UART", false) && ok;
    ok = Flood("FOSSIL", true) && ok;
    return ok ? 0 : 1;
}
