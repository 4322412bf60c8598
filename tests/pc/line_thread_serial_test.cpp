// The PC's one processor and its line thread: an interrupt reaches a door
// that only computes, the line moves while the door sleeps outside its
// wait, the door's last bytes reach the outside at the stop, and a program
// that ends without stopping the line thread ends cleanly.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "comm/serial_world.h"
#include "platform/host/memory_endpoint.h"
#include "support/endpoint_pump.h"
#include "platform/ports.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> gEntries{0};
void CountingService() {
    gEntries.fetch_add(1);
    UartService();
}

class LineThread : public SerialWorld {
protected:
    void Start() {
        ASSERT_NE(MemoryEndpointAttach(1), nullptr);
        BusStart();
        ASSERT_TRUE(UartInstall(1, 256, 32));
        UartSetLine(1, 115200, 8, 'N', 1);
        SetVector(0x0C, CountingService);
        auto until = Clock::now() + std::chrono::seconds(5);
        while (UartCarrier(1) == 0 && Clock::now() < until) {
        }
    }
};

TEST_F(LineThread, AnInterruptReachesADoorThatOnlyComputes) {
    Start();
    gEntries = 0;
    const std::uint8_t byte = 'k';
    ASSERT_EQ(MemoryEndpointPush(1, &byte, 1), 1);
    // No port access, no release, no wait: only the signal can bring it.
    auto start = Clock::now();
    auto until = start + std::chrono::seconds(5);
    volatile unsigned sum = 0;
    while (gEntries.load() == 0 && Clock::now() < until) sum = sum + 1;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_GT(gEntries.load(), 0) << "not delivered in " << ms << " ms";
    EXPECT_EQ(UartRead(1), 'k');
}

TEST_F(LineThread, TheLineMovesWhileTheDoorSleepsOutsideItsWait) {
    Start();
    const std::string said = "still here";
    for (char c : said) UartWrite(1, static_cast<std::uint8_t>(c));
    // Asleep, but not in the idle wait (a pause, a slow terminal): the line
    // thread carries the line meanwhile.
    std::string out;
    std::uint8_t buf[64];
    auto until = Clock::now() + std::chrono::seconds(5);
    while (out.size() < said.size() && Clock::now() < until) {
        timespec nap{0, 10'000'000};
        nanosleep(&nap, nullptr);
        int n = MemoryEndpointTake(1, buf, sizeof buf);
        if (n > 0) out.append(reinterpret_cast<char*>(buf), n);
    }
    EXPECT_EQ(out, said);
    const std::uint8_t key = 'y';
    ASSERT_EQ(MemoryEndpointPush(1, &key, 1), 1);
    until = Clock::now() + std::chrono::seconds(5);
    while (UartPorts[0].InWrite.load() == UartPorts[0].InRead.load() && Clock::now() < until) {
        timespec nap{0, 10'000'000};
        nanosleep(&nap, nullptr);
    }
    EXPECT_EQ(UartRead(1), 'y');
}

TEST_F(LineThread, ADoorThatPrintsWithoutEverWaitingIsHeardAtOnce) {
    // A caller on a socket, who reads without the door hearing of it.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    int caller = sv[1];
    ASSERT_NE(OpenEndpoint(1, {}, [&](Endpoint& e) { return EndpointOpenFd(e, sv[0]); }), nullptr);
    BusStart();
    ASSERT_TRUE(UartInstall(1, 256, 32));
    UartSetLine(1, 115200, 8, 'N', 1);
    // A character every tenth of a millisecond of work for a quarter of a
    // second: never a wait of the door's own, and the line buffer filled
    // only after twice that. The caller hears the first bytes, and every
    // later stretch, within the bound.
    std::atomic<bool> working{true};
    std::atomic<std::int64_t> longestSilenceUs{0};
    auto start = Clock::now();
    std::thread reader([&] {
        char buf[256];
        auto last = start;
        while (working.load()) {
            pollfd p{caller, POLLIN, 0};
            poll(&p, 1, 1);
            auto now = Clock::now();
            if (recv(caller, buf, sizeof buf, MSG_DONTWAIT) > 0) last = now;
            auto silence = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
            if (silence > longestSilenceUs.load()) longestSilenceUs = silence;
        }
    });
    while (Clock::now() - start < std::chrono::milliseconds(250)) {
        UartWrite(1, 'p');
        auto next = Clock::now() + std::chrono::microseconds(100);
        volatile unsigned sum = 0;
        while (Clock::now() < next) sum = sum + 1;
    }
    working = false;
    reader.join();
    EXPECT_LT(longestSilenceUs.load(), 20'000);
    UartRelease();
    BusStop();
    CloseEndpoints();
    close(caller);
}

TEST_F(LineThread, TheStopSendsWhatTheDoorSaidLast) {
    Start();
    const std::string farewell = "Thanks for calling, goodbye!";
    for (char c : farewell) UartWrite(1, static_cast<std::uint8_t>(c));
    BusStop();
    std::string out;
    std::uint8_t buf[256];
    int n;
    while ((n = MemoryEndpointTake(1, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), n);
    EXPECT_EQ(out, farewell);
}

TEST(LineThreadExit, AProgramThatEndsWithoutStoppingItEndsCleanly) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        BusStart();
        std::exit(0);  // as a door's main returning without ending the door
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
