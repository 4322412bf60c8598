// Output to a caller on a loopback socket through Print, with each driver:
// a 1 MiB ANSI stream unpaced, and a shorter one with the line paced at
// 115200 bits per second, as characters a second reaching the caller.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/output.h"
#include "door/exits.h"
#include "door/startup.h"
#include "platform/program.h"
#include "bench/support/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kUnpacedBytes = 1024 * 1024;
constexpr long kPacedBytes = 64 * 1024;
constexpr double kLineChars = 11520.0;  // 115200 bits per second, 10 bits a character

// Colour commands, text and line ends, like ANSI art: 'bytes' long.
std::string AnsiStream(long bytes) {
    std::string s;
    int line = 0;
    while (static_cast<long>(s.size()) < bytes) {
        s += "\x1B[1;3" + std::to_string(line % 8) + "m";
        for (int i = 0; i < 70; ++i) s += static_cast<char>(i % 3 == 0 ? '\xDB' : 'A' + (line + i) % 26);
        s += "\x1B[0m\r\n";
        ++line;
    }
    s.resize(static_cast<size_t>(bytes));
    return s;
}

// The door's side, in a child: start-up with the caller, then the stream.
[[noreturn]] void Door(const std::string& endpoint, bool fossil, bool paced, long bytes) {
    setenv("DOORKIT_COM1", endpoint.c_str(), 1);
    setenv("DOORKIT_CONSOLE", "headless", 1);
    if (paced) setenv("DOORKIT_COM1_PACE", "1", 1);
    char name[] = "door";
    char f[] = "/F";
    char* argv[] = {name, fossil ? f : nullptr, nullptr};
    PlatformStart(fossil ? 2 : 1, argv);
    DoorStartSequence();
    std::string s = AnsiStream(bytes);
    for (size_t i = 0; i < s.size(); i += 255) {
        size_t n = s.size() - i < 255 ? s.size() - i : 255;
        Print(MakeText(s.data() + i, static_cast<int>(n)));
    }
    DoorEnd();
}

double Run(bool fossil, bool paced, long bytes) {
    std::string endpoint;
    int lfd = ListenOnLoopback(endpoint);
    std::fflush(stdout);  // the child must not print what the parent buffered
    pid_t pid = fork();
    if (pid == 0) Door(endpoint, fossil, paced, bytes);
    pollfd p{lfd, POLLIN, 0};
    int caller = poll(&p, 1, 5000) > 0 ? accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    // Timed from the first read to the last; the bytes of the first read
    // arrived before the clock started and are not counted.
    long got = 0;
    long firstRead = 0;
    Clock::time_point first{}, last{};
    while (caller >= 0 && got < bytes) {
        char buf[65536];
        ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0) break;
        if (got == 0) {
            first = Clock::now();
            firstRead = n;
        }
        got += n;
        last = Clock::now();
    }
    if (caller >= 0) close(caller);
    close(lfd);
    waitpid(pid, nullptr, 0);
    double seconds = std::chrono::duration<double>(last - first).count();
    if (got < bytes) std::printf("  (only %ld of %ld bytes arrived)\n", got, bytes);
    return seconds > 0 ? static_cast<double>(got - firstRead) / seconds : 0.0;
}

}  // namespace

int main() {
    std::string dir = MakeCallerDoorDir(115200);
    if (chdir(dir.c_str()) != 0) return 1;
    std::printf("remote_output_bench: Print to a caller on a loopback socket, 255-byte strings of ANSI\n");
    for (bool fossil : {false, true}) {
        const char* driver = fossil ? "FOSSIL" : "UART";
        double unpaced = Run(fossil, false, kUnpacedBytes);
        double paced = Run(fossil, true, kPacedBytes);
        std::printf("%s driver:\n", driver);
        std::printf("  1 MiB unpaced: %.2f MB/s (target over 1 MB/s)\n", unpaced / 1e6);
        std::printf("  64 KiB paced at 115200: %.0f characters a second, %.1f %% of the line's 11,520 (target 98 %%)\n",
                    paced, paced / kLineChars * 100.0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
