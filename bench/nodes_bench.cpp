// Many nodes on one machine: 300 test doors, each with a caller on a
// loopback socket who types a key every 100 ms at "Type a String!: " (a
// letter, then a backspace, so the line never fills). Prints the CPU all
// doors use together, in cores, and their memory (proportional set size,
// so shared pages count once), over 10 seconds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDoors = 300;
constexpr auto kKeyGap = std::chrono::milliseconds(100);
constexpr double kSeconds = 10.0;

struct Node {
    pid_t pid = -1;
    int caller = -1;
    // Output gathered until the prompt shows up, since the prompt may arrive split over several
    // reads.
    std::string seen;
    bool atPrompt = false;
    Clock::time_point nextKey;
    int keys = 0;
    int echoes = 0;  // bytes back since the prompt
};

// Proportional set size of a process, in KiB.
long PssKib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        // Skips the rest of the line, so the next word read is again the first of its line.
        rollup.ignore(1 << 10, '\n');
    }
    // Reached when the file can't be read, as for a door that has exited; it then adds nothing to
    // the sum.
    return 0;
}

// A running total since the doors started, so only the difference between two calls is a
// measurement.
double CpuOf(const std::vector<Node>& nodes) {
    double total = 0;
    for (const Node& n : nodes) total += ReadThreadUsage(n.pid).cpuSeconds;
    return total;
}

// Reads what each caller has been sent; answers how many are at the prompt.
int ReadCallers(std::vector<Node>& nodes, int waitMs) {
    std::vector<pollfd> fds;
    for (const Node& n : nodes) fds.push_back(pollfd{n.caller, POLLIN, 0});
    poll(fds.data(), fds.size(), waitMs);
    int ready = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        // The sockets block, so only those reported readable are read, once per call; what is left
        // over waits for the next call.
        if (fds[i].revents & POLLIN) {
            char buf[4096];
            ssize_t got = read(n.caller, buf, sizeof buf);
            // Tested before atPrompt is updated below, so the bytes that complete the prompt don't
            // count as echoes.
            if (got > 0 && n.atPrompt) n.echoes += static_cast<int>(got);
            if (got > 0 && !n.atPrompt) {
                n.seen.append(buf, static_cast<std::size_t>(got));
                n.atPrompt = n.seen.find("Type a String!: ") != std::string::npos;
            }
        }
        if (n.atPrompt) ++ready;
    }
    return ready;
}

}  // namespace

int main() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The bench holds one socket per door, 300 in all, which a common soft limit of 1024 allows
    // but a lower one would not.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    // Writing to a door that has exited then fails with an error instead of ending the bench.
    signal(SIGPIPE, SIG_IGN);

    std::string dir = MakeCallerDoorDir(38400);
    // One pipe is every door's local keyboard: open, and never written.
    int keys[2];
    if (pipe(keys) != 0) return 1;
    std::vector<Node> nodes(kDoors);
    for (Node& n : nodes) {
        std::string endpoint;
        int listener = ListenOnLoopback(endpoint);
        n.pid = fork();
        if (n.pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            dup2(keys[0], STDIN_FILENO);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            setenv("DOORKIT_CONSOLE", "headless", 1);
            setenv("DOORKIT_COM1", endpoint.c_str(), 1);
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waiting at most 10 seconds keeps a door that never connects from hanging the bench in
        // accept.
        pollfd p{listener, POLLIN, 0};
        // Close-on-exec keeps the doors started later from holding this caller's socket open.
        n.caller = poll(&p, 1, 10000) > 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        close(listener);
        if (n.caller < 0) {
            std::printf("nodes_bench: door %d did not call\n", static_cast<int>(&n - nodes.data()));
            return 1;
        }
    }
    auto until = Clock::now() + std::chrono::seconds(30);
    int atPrompt = 0;
    while (atPrompt < kDoors && Clock::now() < until) atPrompt = ReadCallers(nodes, 100);

    // The callers start typing at staggered moments, as callers do.
    auto start = Clock::now();
    // Spreads the first keys over one gap: door 150 starts at 100 * 150 / 300 = 50 ms. The
    // division is in whole milliseconds, so three doors share each start.
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i].nextKey = start + kKeyGap * i / kDoors;
    auto warm = start + std::chrono::seconds(1);
    // Negative means that the measurement hasn't begun; the first second of typing is left out as
    // warm-up.
    double cpuBefore = -1;
    Clock::time_point measureStart;
    long pssKib = 0;
    for (;;) {
        auto now = Clock::now();
        if (cpuBefore < 0 && now >= warm) {
            cpuBefore = CpuOf(nodes);
            // Read afresh, because going through 300 processes takes time that would otherwise
            // count as measured.
            measureStart = Clock::now();
        }
        if (cpuBefore >= 0 && now - measureStart >= std::chrono::duration<double>(kSeconds)) break;
        for (Node& n : nodes) {
            if (!n.atPrompt || now < n.nextKey) continue;
            // Even counts type a letter, odd ones erase it: 0 gives 'a', 1 a backspace, 2 'b', and
            // 52 is back at 'a'.
            char key = (n.keys % 2 == 0) ? static_cast<char>('a' + n.keys / 2 % 26) : '\b';
            if (write(n.caller, &key, 1) == 1) ++n.keys;
            // Counted from the time the key was due, not from now, so a late pass is caught up and
            // the rate stays at ten keys a second.
            n.nextKey += kKeyGap;
        }
        // Collects the echoes and also paces the loop, which would otherwise spin while no key is
        // due.
        ReadCallers(nodes, 5);
    }
    double cpuAfter = CpuOf(nodes);
    double wall = std::chrono::duration<double>(Clock::now() - measureStart).count();
    // Memory is read after both CPU readings but while the doors still run, since the figures
    // vanish with the process.
    for (const Node& n : nodes) pssKib += PssKib(n.pid);
    // These totals include the warm-up second, unlike the CPU figure.
    long keysSent = 0, echoed = 0;
    for (const Node& n : nodes) {
        keysSent += n.keys;
        echoed += n.echoes;
    }

    // All doors are signalled before the first wait, so they shut down side by side.
    for (Node& n : nodes) kill(n.pid, SIGTERM);
    for (Node& n : nodes) {
        waitpid(n.pid, nullptr, 0);
        close(n.caller);
    }
    close(keys[0]);
    close(keys[1]);
    std::filesystem::remove_all(dir);

    std::printf("nodes_bench: %d test doors, %d at the prompt, each caller typing a key every %lld ms, %.1f s\n", kDoors,
                atPrompt, static_cast<long long>(kKeyGap.count()), wall);
    // CPU seconds over elapsed seconds: 3 seconds of CPU in 10 seconds of wall time is 0.3 cores.
    std::printf("  CPU of all doors: %.3f cores (target at most 0.3)\n", (cpuAfter - cpuBefore) / wall);
    std::printf("  memory of all doors: %.1f MiB proportional set size (target at most 120)\n", pssKib / 1024.0);
    std::printf("  %ld keys sent, %ld bytes echoed\n", keysSent, echoed);
    if (atPrompt < kDoors || echoed == 0) {
        std::printf("nodes_bench: not every door reached its prompt and echoed: no figures\n");
        return 1;
    }
    return 0;
}
