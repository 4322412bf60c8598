// A door waiting at a prompt, on a terminal (a pty) and headless with its
// keys on a pipe that stays open: CPU share of one core and wakeups per
// second, all threads counted, over 5 seconds each, read from /proc.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/support/bench_support.h"

namespace {

// Reads what the door drew until 'text' shows up or time runs out.
bool WaitFor(int master, const char* text, int seconds) {
    std::string seen;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            seen.append(buf, static_cast<size_t>(n));
            if (seen.find(text) != std::string::npos) return true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return false;
}

constexpr double kSeconds = 5.0;

struct Figures {
    double cpuPercent;
    double wakeups;
    double wall;
};

// Watches the waiting door for kSeconds, reading 'drain' empty meanwhile so
// the door never blocks on output.
Figures Measure(pid_t pid, int drain) {
    ThreadUsage before = ReadThreadUsage(pid);
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(kSeconds)) {
        char buf[4096];
        while (drain >= 0 && read(drain, buf, sizeof buf) > 0) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ThreadUsage after = ReadThreadUsage(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {(after.cpuSeconds - before.cpuSeconds) / wall * 100.0, static_cast<double>(after.switches - before.switches) / wall, wall};
}

// A door that never got to its prompt (or exited) would show an idle that
// means nothing: no figures then, and the benchmark fails.
bool Report(const char* how, bool atPrompt, const Figures& f) {
    if (!atPrompt) {
        std::printf("idle_bench: FAILED: the test door, %s, never reached its prompt\n", how);
        return false;
    }
    std::printf("idle_bench: the test door waiting at a prompt, %s, %.1f s\n", how, f.wall);
    std::printf("  CPU %.4f %% of one core (target at most 0.05 %%)\n", f.cpuPercent);
    std::printf("  wakeups %.2f per second (target at most 1.5)\n", f.wakeups);
    return true;
}

// The headless door shows nothing: at its prompt it has taken every key on
// the pipe and its main thread sleeps in poll, the one idle wait.
bool WaitAsleepAtPrompt(pid_t pid, int keys, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int queued = -1;
        long call = -1;
        std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
        if (ioctl(keys, FIONREAD, &queued) == 0 && queued == 0 && (call == SYS_poll || call == SYS_ppoll)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The door on a pty as its terminal.
bool OnTerminal() {
    int master = -1;
    winsize size{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, "/L", static_cast<char*>(nullptr));
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    // Answer the local logon when there is one, then wait at the first prompt.
    WaitFor(master, ">", 3);
    if (write(master, "Idle Bench\r", 11) < 0) return false;
    bool atPrompt = WaitFor(master, "String", 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the idle wait settle
    Figures f = Measure(pid, master);
    // Still there after the measure: an exit meanwhile spoils the figures.
    atPrompt = atPrompt && waitpid(pid, nullptr, WNOHANG) == 0;
    Stop(pid);
    close(master);
    return Report("on a terminal", atPrompt, f);
}

// The door headless, its keys on a pipe the bench keeps open.
bool Headless() {
    int keys[2];
    if (pipe(keys) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(keys[0], STDIN_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(keys[0]);
        close(keys[1]);
        setenv("DOORKIT_CONSOLE", "headless", 1);
        execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, "/L", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(keys[0]);
    if (write(keys[1], "Idle Bench\r", 11) < 0) return false;
    bool atPrompt = WaitAsleepAtPrompt(pid, keys[1], 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the idle wait settle
    Figures f = Measure(pid, -1);
    atPrompt = atPrompt && waitpid(pid, nullptr, WNOHANG) == 0;
    Stop(pid);
    close(keys[1]);
    return Report("headless, keys on an open pipe", atPrompt, f);
}

}  // namespace

int main() {
    bool ok = OnTerminal();
    ok = Headless() && ok;
    return ok ? 0 : 1;
}
