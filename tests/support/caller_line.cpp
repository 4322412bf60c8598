/*
 * Gives tests the caller's side of a connection: loopback TCP sockets, timed reads, a DOOR.SYS and
 * a socat child joining two ptys. The reading functions share one pattern, a poll with a limit and
 * then one read, and differ in what ends them: a wanted text, a silence or the peer's close. They
 * append to the caller's string, so bytes taken in by one call can still be searched by the next.
 */
#include "support/caller_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as no limit at all.
int MsLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

CallerListener CallerListen() {
    CallerListener l;
    l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(l.fd, 1);
    // Bound to port 0, the socket has its real port only now; getsockname reads it back in network
    // byte order.
    socklen_t len = sizeof a;
    getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
    l.port = ntohs(a.sin_port);
    return l;
}

int CallerAccept(CallerListener& listener, int timeoutMs) {
    pollfd p{listener.fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    int one = 1;
    // Sends small writes such as single keys at once instead of holding them back to be joined.
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void CallerClose(CallerListener& listener) {
    if (listener.fd >= 0) close(listener.fd);
    listener.fd = -1;
}

// Tries again every 20 ms, since the door may not be listening yet. The loop tests the time at its
// end, so even a timeout of 0 makes one attempt.
int CallerConnect(int port, int timeoutMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // A new socket for each attempt, because the state of one whose connect failed is not
        // specified.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return -1;
}

// Looks in 'got' before polling, so text left from an earlier read succeeds without a wait. The
// end time is fixed at the start, and a trickle of other bytes does not extend it.
bool CallerReadUntil(int fd, std::string& got, const std::string& until, int timeoutMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.find(until) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(end)) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return got.find(until) != std::string::npos;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// The limit starts afresh after each piece: with quietMs 200, a peer sending every 150 ms keeps
// the loop going.
bool CallerReadQuiet(int fd, std::string& got, int quietMs) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) return true;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
    }
}

void CallerSend(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A read error, such as a reset connection, counts as a close just like end of file. Bytes that
// arrive before it are kept in 'got'.
bool CallerSeesClose(int fd, std::string& got, int timeoutMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(end)) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return true;
        got.append(buf, static_cast<std::size_t>(n));
    }
}

// The file's lines are known by position, so the unset ones are written empty to keep the later
// ones in place. Indexes count from 0: lines[9], the name, is the tenth line.
std::string DoorSysText(int comPort, int connect, int locked, const std::string& graphics) {
    std::vector<std::string> lines(20, "");
    lines[0] = "COM" + std::to_string(comPort) + ":";
    lines[1] = std::to_string(connect);
    lines[3] = "1";
    lines[4] = std::to_string(locked);
    lines[9] = "JOHN SMITH";
    lines[10] = "Portland, OR";
    lines[14] = "100";
    lines[18] = "45";
    lines[19] = graphics;
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

void WriteDoorSys(const std::string& dir, int comPort, int connect, bool ansi, int locked) {
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << DoorSysText(comPort, connect, locked, ansi ? "GR" : "NG");
}

PtyPair StartPtyPair(const std::string& dir) {
    PtyPair pair;
    pair.doorSide = dir + "/ttyDoor";
    pair.callerSide = dir + "/ttyCaller";
    std::string a = "pty,raw,echo=0,link=" + pair.doorSide;
    std::string b = "pty,raw,echo=0,link=" + pair.callerSide;
    pid_t pid = fork();
    if (pid == 0) {
        // Takes socat off the test's own input and output.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the exit handlers copied from the test
        // process.
        _exit(127);
    }
    pair.pid = pid;
    Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    // socat makes the links itself, so their presence shows that both ptys exist. After 5 s the
    // pair is returned either way.
    while (Clock::now() < end && !(std::filesystem::exists(pair.doorSide) && std::filesystem::exists(pair.callerSide)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pair;
}

// Waiting after the signal leaves no zombie, and the -1 makes a second call do nothing.
void StopPtyPair(PtyPair& pair) {
    if (pair.pid > 0) {
        kill(pair.pid, SIGTERM);
        waitpid(pair.pid, nullptr, 0);
    }
    pair.pid = -1;
}
