/*
 * Samples what a running process has cost so far and prepares what a door needs to meet a caller:
 * a folder with its drop file, and a listening socket. The usage figures are running totals, so a
 * benchmark samples before and after a stretch and subtracts. The folder and the socket belong to
 * whoever asked for them, who removes the one and closes the other.
 */
#include "bench/support/bench_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Adds up the threads alive at this moment; one that has ended no longer counts. A process that is
// gone gives zeros.
ThreadUsage ReadThreadUsage(pid_t pid) {
    ThreadUsage u;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream sched(dir + "/" + e->d_name + "/schedstat");
        // The first field is the time spent running, in nanoseconds: 1500000000 adds 1.5 s. If the
        // thread ended meanwhile, the read fails and adds 0.
        long long runNs = 0;
        sched >> runNs;
        u.cpuSeconds += static_cast<double>(runNs) / 1e9;
        std::ifstream status(dir + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    closedir(d);
    return u;
}

std::string MakeCallerDoorDir(int connectSpeed) {
    // The process id keeps benchmarks running side by side apart; a second call in one process
    // reuses the folder and rewrites both files.
    std::string dir = std::filesystem::temp_directory_path().string() + "/doorkit-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream sys(dir + "/DOOR.SYS", std::ios::binary);
    const std::string speed = std::to_string(connectSpeed);
    const char* lines[] = {"COM1:", speed.c_str(), "", "1", "0", "", "", "", "", "BENCH CALLER", "", "", "", "", "100",
                           "", "", "", "60", "GR"};
    for (const char* l : lines) sys << l << "\r\n";
    std::ofstream ini(dir + "/DROP.INI", std::ios::binary);
    ini << "[DOORSYS]\nDosName = DOOR.SYS\nComPort = 1\nBaudRate = 2\nLockedBaud = 5\nFirstName = 10\n"
           "LastName = 10\nMinutesLeft = 19\nAnsi = 20\n";
    return dir;
}

int ListenOnLoopback(std::string& endpoint) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, which lets the system choose a free one; getsockname then tells which.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 1);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    endpoint = "connect:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    return fd;
}
