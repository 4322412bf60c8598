// A door waiting at a prompt: CPU share of one core and wakeups per second,
// all threads counted, over 5 seconds, read from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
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

namespace {

struct Usage {
    double cpuSeconds = 0;
    long switches = 0;
};

Usage Read(pid_t pid) {
    Usage u;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream sched(dir + "/" + e->d_name + "/schedstat");
        long long runNs = 0;
        sched >> runNs;
        u.cpuSeconds += static_cast<double>(runNs) / 1e9;
        std::ifstream status(dir + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
        }
    }
    closedir(d);
    return u;
}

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

}  // namespace

int main() {
    int master = -1;
    winsize size{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return 1;
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, "/L", static_cast<char*>(nullptr));
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    // Answer the local logon when there is one, then wait at the first prompt.
    WaitFor(master, ">", 3);
    if (write(master, "Idle Bench\r", 11) < 0) return 1;
    bool atPrompt = WaitFor(master, "String", 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the idle wait settle

    constexpr double kSeconds = 5.0;
    Usage before = Read(pid);
    auto t0 = std::chrono::steady_clock::now();
    // Keep draining the pty so the door never blocks on output.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(kSeconds)) {
        char buf[4096];
        while (read(master, buf, sizeof buf) > 0) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Usage after = Read(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    double cpu = (after.cpuSeconds - before.cpuSeconds) / wall * 100.0;
    double wakeups = static_cast<double>(after.switches - before.switches) / wall;
    std::printf("idle_bench: the test door waiting at a prompt%s, %.1f s\n", atPrompt ? "" : " (prompt not seen)", wall);
    std::printf("  CPU %.4f %% of one core (target at most 0.2 %%, goal 0.05 %%)\n", cpu);
    std::printf("  wakeups %.1f per second (target at most 20, goal 5)\n", wakeups);
    return 0;
}
