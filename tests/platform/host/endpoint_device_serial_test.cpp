// A device endpoint on one side of a socat pty pair, the caller on the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/host/endpoint.h"
#include "support/endpoint_pump.h"
#include "support/scratch_files.h"
#include "support/tmux_harness.h"

namespace {

// Joins two ptys through a socat child and names them by links in a scratch directory. The
// constructor returns when both links exist or after 5 seconds, so a test has to check that the
// door's link is there.
struct PtyPair {
    pid_t socat = -1;
    std::string dir;
    std::string door;
    std::string caller;
    PtyPair() {
        dir = MakeScratchDir();
        door = dir + "/door";
        caller = dir + "/caller";
        socat = fork();
        if (socat == 0) {
            std::string a = "pty,raw,echo=0,link=" + door;
            std::string b = "pty,raw,echo=0,link=" + caller;
            execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
            // execlp returns only when it fails; _exit then keeps the child from running on into
            // the test's own code.
            _exit(127);
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(std::filesystem::exists(door) && std::filesystem::exists(caller)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void Hangup() {
        // Hangup may run twice, by hand and from the destructor. The check also covers a failed
        // fork: kill with a pid of -1 would signal every process the user may signal.
        if (socat <= 0) return;
        kill(socat, SIGTERM);
        waitpid(socat, nullptr, 0);
        socat = -1;
    }
    ~PtyPair() {
        Hangup();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST(EndpointDevice, PtyPairCarriesTheCallerUntilTheOtherSideCloses) {
    PtyPair pair;
    ASSERT_TRUE(std::filesystem::exists(pair.door));
    // A cooked terminal to begin with, so that raw mode and its undoing show.
    int probe = open(pair.door.c_str(), O_RDWR | O_NOCTTY);
    // Terminal settings belong to the device, not to a descriptor, so this second descriptor sees
    // what the endpoint sets and what it puts back.
    ASSERT_GE(probe, 0);
    termios cooked{};
    tcgetattr(probe, &cooked);
    cooked.c_lflag |= ICANON | ECHO;
    tcsetattr(probe, TCSANOW, &cooked);

    EndpointPump pump;
    pump.endpoint = OpenEndpoint(1, {}, [&](Endpoint& e) { return EndpointOpenDevice(e, pair.door.c_str()); });
    ASSERT_NE(pump.endpoint, nullptr);
    Endpoint& e = *pump.endpoint;
    termios during{};
    tcgetattr(probe, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "raw while the door runs";
    e.ops->speed(e, 38400);
    e.ops->control(e, kControlDtr | kControlRts);
    EXPECT_TRUE(Carrier(e)) << "a pty has no modem lines: carrier while its other side is open";

    int caller = open(pair.caller.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(caller, 0);
    // CR, LF and Ctrl-C are bytes a cooked terminal acts on; arriving unchanged they show that the
    // line is raw.
    std::string typed("hi\r\n\xFF\x03", 6);
    WriteAll(caller, typed);
    ASSERT_TRUE(PumpUntilReceived(pump, typed.size()));
    EXPECT_EQ(pump.received, typed);
    pump.toSend = std::string("\x1B[2J\xCD\n\r", 7);
    std::string sent = pump.toSend;
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    EXPECT_EQ(ReadFor(caller, sent.size()), sent);

    // This puts the terminal settings back while the endpoint stays open; the carrier check below
    // still uses it.
    EndpointsRestore();
    termios after{};
    tcgetattr(probe, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << "settings put back";
    EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "handing the line back does not hang up";

    close(caller);
    close(probe);
    // The end of socat closes the far side of the door's pty, which is the hang-up the endpoint
    // has to notice.
    pair.Hangup();
    EXPECT_TRUE(PumpUntil(pump, [&] { return !Carrier(e); }));
    CloseEndpoints();
}

}  // namespace
