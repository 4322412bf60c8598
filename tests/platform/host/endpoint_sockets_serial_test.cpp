// The TCP endpoints with real peers: a listener that speaks telnet to a
// client socket and to Debian's telnet client on a terminal, and a raw
// outgoing connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/endpoint.h"
#include "support/endpoint_pump.h"
#include "support/tmux_harness.h"

namespace {

// Tries until the deadline, because the listener starts on another thread and refuses connections
// until it is ready. Each try takes a new socket, since one whose connect failed cannot be relied
// on for another. Returns -1 when time runs out.
int ConnectWithin(int port, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    while (std::chrono::steady_clock::now() < end) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// A connection to this machine's loopback address of one family, tried until
// 'timeoutMs' passed; -1 when none was taken, with the last errno.
int ConnectFamilyWithin(int family, int port, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *a;
    }
    do {
        int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return fd;
        int saved = errno;
        close(fd);
        errno = saved;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

EndpointOptions Telnet() {
    EndpointOptions options;
    options.telnet = true;
    return options;
}

class EndpointSockets : public ::testing::Test {
protected:
    void TearDown() override {
        CloseEndpoints();
        if (peer >= 0) close(peer);
    }
    int peer = -1;
    EndpointPump pump;
};

TEST_F(EndpointSockets, ListenWaitsForOneCallerAndSpeaksTelnet) {
    int port = FreeTcpPort();
    std::string where = "127.0.0.1:" + std::to_string(port);
    // Opening a listening endpoint waits for a caller, so the caller has to connect from its own
    // thread. The test reads peer only after the join.
    std::thread caller([&] { peer = ConnectWithin(port, 5000); });
    testing::internal::CaptureStderr();
    pump.endpoint = OpenEndpoint(1, Telnet(), [&](Endpoint& e) { return EndpointOpenListen(e, where.c_str()); });
    std::string said = testing::internal::GetCapturedStderr();
    caller.join();
    ASSERT_NE(pump.endpoint, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(said, "doorkit: COM1 waits for a caller on " + where + "\n");
    EXPECT_TRUE(Carrier(*pump.endpoint));

    // The offer that puts a client in character mode, and the questions for
    // its terminal type and window size.
    EXPECT_EQ(ReadFor(peer, 12), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18\xFF\xFD\x1F");
    // The client agrees, offers window size and asks for a terminal type,
    // then offers to suppress go-ahead itself; typed lines end in CR LF and
    // CR NUL; a literal 0xFF comes doubled.
    std::string typed("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x1F\xFF\xFD\x18\xFF\xFB\x03"
                      "ab\r\nc\r\0d\xFF\xFF"
                      "e\r",
                      27);
    // The 27 bytes are five commands of 3 bytes, then 4 for "ab" CR LF, 3 for "c" CR NUL, 3 for
    // "d" and the doubled 0xFF, and 2 for "e" CR. The count is given because the NUL would end a C
    // string.
    WriteAll(peer, typed);
    // CR LF and CR NUL each arrive as one CR and the doubled 0xFF as one byte, which leaves 9. The
    // last CR has nothing after it and must still be delivered, not held back for a partner.
    std::string door("ab\rc\rd\xFF" "e\r", 9);
    ASSERT_TRUE(PumpUntilReceived(pump, door.size()));
    EXPECT_EQ(pump.received, door);
    // Only two of the five commands earn an answer. The other three reply to the door's own offer
    // and questions, and answering those again could start an endless exchange.
    EXPECT_EQ(ReadFor(peer, 6), "\xFF\xFC\x18\xFF\xFD\x03")
        << "the door has no terminal type of its own to give; go-ahead suppression taken";

    pump.toSend = "x\xFFy";
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    EXPECT_EQ(ReadFor(peer, 4), "x\xFF\xFFy");

    close(peer);
    // TearDown closes peer when it is not negative, so the number must be forgotten here.
    peer = -1;
    EXPECT_TRUE(PumpUntil(pump, [&] { return !Carrier(*pump.endpoint); }));
}

// Whether a socket listens on TCP 'port' in the table of 'family'.
bool ListeningOn(int family, int port) {
    std::ifstream table(family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ":%04X", port);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0) return true;
    }
    return false;
}

// No host: callers of both families reach the door; [::] is IPv6 alone, so
// an IPv4 caller finds nobody listening there.
TEST_F(EndpointSockets, ListenWithoutAHostTakesBothFamiliesAndBracketsIpv6Alone) {
    struct Case {
        const char* host;
        int family;        // of the caller
        bool ipv4Refused;  // an IPv4 caller is turned away while the door listens
    };
    const Case cases[] = {{"", AF_INET, false}, {"", AF_INET6, false}, {"[::]", AF_INET6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.family == AF_INET6 ? " from ::1" : " from 127.0.0.1"));
        int port = FreeTcpPort();
        std::string where = std::string(c.host) + ":" + std::to_string(port);
        testing::internal::CaptureStderr();
        std::thread door([&] {
            pump.endpoint = OpenEndpoint(1, {}, [&](Endpoint& e) { return EndpointOpenListen(e, where.c_str()); });
        });
        for (int i = 0; i < 500 && !ListeningOn(AF_INET, port) && !ListeningOn(AF_INET6, port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (c.ipv4Refused) {
            EXPECT_EQ(ConnectFamilyWithin(AF_INET, port, 0), -1);
            EXPECT_EQ(errno, ECONNREFUSED);
        }
        peer = ConnectFamilyWithin(c.family, port, 2000);
        // A door that did not take this caller is released by the other family.
        int other = peer >= 0 ? -1 : ConnectFamilyWithin(c.family == AF_INET ? AF_INET6 : AF_INET, port, 2000);
        door.join();
        testing::internal::GetCapturedStderr();
        if (other >= 0) close(other);
        ASSERT_GE(peer, 0);
        ASSERT_NE(pump.endpoint, nullptr);
        WriteAll(peer, "hi");
        pump.received.clear();
        ASSERT_TRUE(PumpUntilReceived(pump, 2));
        EXPECT_EQ(pump.received, "hi");
        CloseEndpoints();
        close(peer);
        peer = -1;
    }
}

TEST_F(EndpointSockets, ConnectIsARawLine) {
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in a is still 0, so the system picks a free one, and getsockname below reads it
    // back for the address.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
    std::string where = "localhost:" + std::to_string(ntohs(a.sin_port));

    // The kernel completes the connection from the listen backlog, so the connect can finish
    // before accept runs and one thread is enough.
    pump.endpoint = OpenEndpoint(1, {}, [&](Endpoint& e) { return EndpointOpenConnect(e, where.c_str()); });
    ASSERT_NE(pump.endpoint, nullptr);
    peer = accept(server, nullptr, nullptr);
    close(server);
    ASSERT_GE(peer, 0);

    // These bytes hold a telnet command and a CR LF, both of which a telnet line would change or
    // swallow.
    std::string bytes("\xFF\xFD\x01line\r\n\0", 10);
    WriteAll(peer, bytes);
    ASSERT_TRUE(PumpUntilReceived(pump, bytes.size()));
    EXPECT_EQ(pump.received, bytes) << "no telnet unless asked";
    pump.toSend = bytes;
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    EXPECT_EQ(ReadFor(peer, bytes.size()), bytes);

    shutdown(peer, SHUT_RDWR);
    EXPECT_TRUE(PumpUntil(pump, [&] { return !Carrier(*pump.endpoint); }));
}

// Debian's telnet client on a tmux terminal of its own.
TEST_F(EndpointSockets, TelnetClientTypesInCharacterModeAndSeesOneEcho) {
    DoorRun client;
    client.dir = MakeScratchDir();
    // The process id gives this run a tmux server of its own, apart from any other on the machine.
    client.socket = "doorkit-telnet-" + std::to_string(getpid());
    std::ofstream(client.dir + "/tmux.conf").close();
    int port = FreeTcpPort();
    std::string where = "127.0.0.1:" + std::to_string(port);

    Endpoint* opened = nullptr;
    testing::internal::CaptureStderr();
    std::thread door([&] {
        opened = OpenEndpoint(1, Telnet(), [&](Endpoint& e) { return EndpointOpenListen(e, where.c_str()); });
    });
    // The client retries until the door listens.
    std::string command = "tmux -u -L " + client.socket + " -f '" + client.dir + "/tmux.conf' new-session -d -x 80 -y 25 " +
                          "-s door 'for i in $(seq 50); do telnet 127.0.0.1 " + std::to_string(port) +
                          " && break; sleep 0.1; done; exec sleep 600'";
    // The session is detached, so this returns while the client is still trying, up to 50 times
    // with 0.1 s between. The final sleep keeps the terminal open after telnet ends, so its screen
    // can still be read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    door.join();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(opened, nullptr);
    pump.endpoint = opened;
    ASSERT_TRUE(WaitForText(client, "Escape character is"));
    // A condition that is never true makes the pump run for its whole time, here one second.
    PumpUntil(pump, [] { return false; }, 1000);  // negotiation settles

    TypeText(client, "hello");
    ASSERT_TRUE(PumpUntilReceived(pump, 5));
    EXPECT_EQ(pump.received, "hello") << "typed once, character by character, no negotiation";
    // The door has sent nothing back yet, so a "hello" on the screen could only be the client's
    // own echo.
    EXPECT_EQ(ScreenText(client).find("hello"), std::string::npos) << "the client does not echo by itself";

    pump.toSend = "hello";
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    ASSERT_TRUE(WaitForText(client, "hello"));
    SendKeys(client, "Enter");
    TypeText(client, "\u00E9");
    // Eight bytes are due: five letters, one CR and the two UTF-8 bytes of é.
    PumpUntilReceived(pump, 8);
    PumpUntil(pump, [] { return false; }, 200);  // and nothing after it
    EXPECT_EQ(pump.received, "hello\r\xC3\xA9") << "Enter is one CR; eight bits pass";
    std::string screen = ScreenText(client);
    // The first and the last match are at the same place, so the word stands on the screen once.
    EXPECT_EQ(screen.find("hello"), screen.rfind("hello")) << screen;
    EXPECT_EQ(screen.find("hellohello"), std::string::npos) << screen;
    StopDoor(client);
}

// Debian's telnet client dials ::1 to a door that listens with no host.
TEST_F(EndpointSockets, TelnetClientReachesTheDoorOnIpv6Loopback) {
    DoorRun client;
    client.dir = MakeScratchDir();
    client.socket = "doorkit-telnet6-" + std::to_string(getpid());
    std::ofstream(client.dir + "/tmux.conf").close();
    int port = FreeTcpPort();
    std::string where = ":" + std::to_string(port);

    Endpoint* opened = nullptr;
    testing::internal::CaptureStderr();
    std::thread door([&] {
        opened = OpenEndpoint(1, Telnet(), [&](Endpoint& e) { return EndpointOpenListen(e, where.c_str()); });
    });
    std::string command = "tmux -u -L " + client.socket + " -f '" + client.dir + "/tmux.conf' new-session -d -x 80 -y 25 " +
                          "-s door 'for i in $(seq 50); do telnet ::1 " + std::to_string(port) +
                          " && break; sleep 0.1; done; exec sleep 600'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    bool connected = WaitForText(client, "Connected to ::1");
    // A door that never heard the client is released by an IPv4 caller.
    int other = connected ? -1 : ConnectFamilyWithin(AF_INET, port, 2000);
    door.join();
    if (other >= 0) close(other);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "doorkit: COM1 waits for a caller on [::]:" + std::to_string(port) + "\n");
    pump.endpoint = opened;
    if (connected && opened != nullptr) {
        PumpUntil(pump, [] { return false; }, 500);  // negotiation settles
        TypeText(client, "v6");
        PumpUntilReceived(pump, 2);
    }
    std::string screen = ScreenText(client);
    StopDoor(client);  // the client's terminal goes whatever the outcome
    ASSERT_TRUE(connected) << screen;
    EXPECT_EQ(pump.received, "v6");
}

}  // namespace
