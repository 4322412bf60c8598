// The line over a descriptor: an inherited socket and stdio with real peers,
// pacing at the programmed speed, the UTF-8 caller, hang-ups, and the ports
// that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/host/endpoint.h"
#include "platform/host/endpoint_stream.h"
#include "support/endpoint_pump.h"

namespace {

using Clock = std::chrono::steady_clock;

EndpointOptions Telnet() {
    EndpointOptions options;
    options.telnet = true;
    return options;
}

// The destructor closes only the caller's side; the door's side is left to the endpoint that was
// given it.
struct SocketPair {
    int door = -1;    // handed to the endpoint
    int caller = -1;  // the test's side
    SocketPair() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
            door = sv[0];
            caller = sv[1];
        }
    }
    ~SocketPair() {
        if (caller >= 0) close(caller);
    }
};

class EndpointStream : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so the endpoint is closed while the caller's
    // side of line is still open.
    void TearDown() override { CloseEndpoints(); }

    // Opens port 1 on a descriptor and points the pump at it. When the open fails the pump keeps
    // its former endpoint, so a test checks the result before pumping.
    Endpoint* OpenFd(int fd, EndpointOptions options = {}) {
        Endpoint* e = OpenEndpoint(1, options, [fd](Endpoint& ep) { return EndpointOpenFd(ep, fd); });
        if (e != nullptr) pump.endpoint = e;
        return e;
    }

    SocketPair line;
    EndpointPump pump;
};

TEST_F(EndpointStream, InheritedSocketCarriesBothWaysUnchanged) {
    ASSERT_NE(OpenFd(line.door), nullptr);
    // A socket has no modem lines of its own, so a connected one has to report all three as on.
    EXPECT_EQ(pump.endpoint->ops->lines(*pump.endpoint), kLineCts | kLineDsr | kLineDcd);
    // 0xFF would begin a command on a telnet line and 0x82 would change under a character set
    // option; with neither asked for, both must pass.
    std::string typed("hello\r\xFF\x82", 8);
    WriteAll(line.caller, typed);
    ASSERT_TRUE(PumpUntilReceived(pump, typed.size()));
    EXPECT_EQ(pump.received, typed);

    pump.toSend = std::string("\x1B[1;31mworld\xFF\xCD\n\r", 15);
    // The expected bytes are copied first, because the pump empties toSend as the endpoint takes
    // them.
    std::string expected = pump.toSend;
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    EXPECT_EQ(ReadFor(line.caller, expected.size()), expected);
}

TEST_F(EndpointStream, Utf8CallerBothWays) {
    EndpointOptions utf8;
    utf8.utf8 = true;
    ASSERT_NE(OpenFd(line.door, utf8), nullptr);

    // Box drawing, é, a picture of a control code, and the codes a terminal
    // acts on, DEL among them.
    pump.toSend = std::string("\xCD\xBA" "A\x82\x01\r\n\x1B\b\a\x7F", 11);
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
    // The 11 bytes sent become 18 on the line: two box characters of 3 bytes each, A, é in 2, the
    // picture for 0x01 in 3, and six control codes kept as single bytes.
    std::string expected = "\u2550\u2551A\u00E9\u263A\r\n\x1B\b\a\x7F";
    EXPECT_EQ(ReadFor(line.caller, expected.size()), expected);

    struct Case {
        const char* typed;
        std::string pc;
    };
    // The order matters: all cases share one connection, so the lone 0xC3 leaves a half sequence
    // in the decoder for the following "x" to break off.
    const Case cases[] = {
        {"\u00E9", "\x82"},                  // é
        {"\u2592", "\xB1"},                  // a shade block
        {"abc\r", "abc\r"},                  // ASCII unchanged
        {"\u20AC", "?"},                     // no PC form
        {"\xC3", ""},                        // a sequence cut off by the next character ...
        {"x", "x"},                          // ... is dropped, the character kept
        {"\xC0\xAF\x80", ""},                // overlong and stray bytes
    };
    for (const Case& c : cases) {
        pump.received.clear();
        WriteAll(line.caller, c.typed);
        // Waiting for zero bytes would succeed at once and prove nothing. Pumping for 100 ms gives
        // a wrongly decoded byte time to show up.
        if (c.pc.empty()) {
            PumpUntil(pump, [] { return false; }, 100);
        } else {
            ASSERT_TRUE(PumpUntilReceived(pump, c.pc.size())) << c.typed;
        }
        EXPECT_EQ(pump.received, c.pc) << c.typed;
    }
}

// The caller's input options: DEL as Backspace, UTF-8 typing decoded, and
// any-in, where UTF-8 and the PC's own characters come in alike (a lead
// byte that nothing follows is its PC character after a moment), while the
// door's output goes out as it is.
TEST_F(EndpointStream, InputOptionsTurnDelIntoBackspaceAndDecodeUtf8Typing) {
    struct Case {
        bool delAsBs;
        bool utf8In;
        std::string typed;
        std::string pc;
        std::string sent;  // what the door's 0x82 becomes on the line
        bool anyIn = false;
    };
    const Case cases[] = {
        {true, false, "ab\x7F\b", "ab\b\b", "\x82"},
        {false, false, "ab\x7F\b", "ab\x7F\b", "\x82"},
        {false, true, "\u00E9\u2592x", "\x82\xB1x", "\x82"},
        {true, true, "\u00E9\x7F", "\x82\b", "\x82"},
        {true, false, "\u00E9\x82\u2592\x7F\u20AC", "\x82\x82\xB1\b?", "\x82", true},
        {false, false, "\xC3x\xE0\x80\x80\xF5\xED\xA0\x80\x80", "\xC3x\xE0\x80\x80\xF5\xED\xA0\x80\x80", "\x82", true},
        {false, false, "\xE2\x96\xC3\xA9", "\xE2\x96\x82", "\x82", true},
        {false, false, "x\xC3", "x\xC3", "\x82", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SocketPair pair;
        EndpointOptions options;
        options.delAsBs = c.delAsBs;
        options.utf8In = c.utf8In;
        options.anyIn = c.anyIn;
        ASSERT_NE(OpenFd(pair.door, options), nullptr);
        pump.received.clear();
        WriteAll(pair.caller, c.typed);
        ASSERT_TRUE(PumpUntilReceived(pump, c.pc.size()));
        EXPECT_EQ(pump.received, c.pc);
        pump.toSend = "\x82";
        ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); }));
        EXPECT_EQ(ReadFor(pair.caller, c.sent.size()), c.sent);
        CloseEndpoints();
    }
}

TEST_F(EndpointStream, TelnetCallerCannotStartCompression) {
    ASSERT_NE(OpenFd(line.door, Telnet()), nullptr);
    // The offer, and the questions for the terminal's type and size.
    ASSERT_EQ(ReadFor(line.caller, 12), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18\xFF\xFD\x1F");
    // COMPRESS2 begins, then a zlib stream of ten 'A's: the door never agreed,
    // so what follows is read on as it is.
    std::string packed("\x78\x9C\x73\x74\x84\x01\x00\x0E\x01\x02\x8B", 11);
    // The first 5 bytes are a subnegotiation with an empty body and must vanish. The 11 packed
    // bytes hold no 0xFF, so none needs doubling, and with "ok" 13 bytes should reach the door.
    WriteAll(line.caller, std::string("\xFF\xFA\x56\xFF\xF0", 5) + packed + "ok");
    ASSERT_TRUE(PumpUntilReceived(pump, packed.size() + 2));
    PumpUntil(pump, [] { return false; }, 100);  // and nothing after it
    EXPECT_EQ(pump.received, packed + "ok");
}

// A hostile caller's subnegotiations: a long one types nothing and still
// names the terminal; one that never ends leaves the door deaf for a second
// only, never for good.
TEST_F(EndpointStream, TelnetSubnegotiationsNeitherTypeKeysNorMakeTheDoorDeaf) {
    ASSERT_NE(OpenFd(line.door, Telnet()), nullptr);
    ASSERT_EQ(ReadFor(line.caller, 12), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18\xFF\xFD\x1F");
    std::string name;
    for (int i = 0; i < 17000; ++i) name += static_cast<char>('A' + i % 26);
    WriteAll(line.caller, std::string("\xFF\xFB\x18\xFF\xFA\x18\x00", 7) + name + "\xFF\xF0" + "ab");
    ASSERT_TRUE(PumpUntilReceived(pump, 2));
    EXPECT_EQ(pump.received, "ab");
    EXPECT_EQ(std::string(StreamOf(*pump.endpoint).telnet.terminal), name.substr(0, 40));

    WriteAll(line.caller, "\xFF\xFA\x2A" "abc");
    PumpUntil(pump, [] { return false; }, static_cast<int>(kTelnetSubLongestMs) + 200);
    WriteAll(line.caller, "hello\r");
    ASSERT_TRUE(PumpUntilReceived(pump, 7));
    EXPECT_EQ(pump.received, "abhello\r");
}

// A caller who stops reading and floods negotiation: every answer is whole
// or not sent, and the door's own output still finds its room.
TEST_F(EndpointStream, NegotiationFloodNeitherCutsAnswersNorTakesTheDoorsRoom) {
    // A small send buffer fills soon while the caller is not reading, which forces the endpoint to
    // deal with answers it cannot send.
    int small = 4096;
    setsockopt(line.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ASSERT_NE(OpenFd(line.door, Telnet()), nullptr);
    std::string flood;
    // This makes 60,000 bytes of requests, each of which would earn a refusal of 3 bytes.
    for (int i = 0; i < 20000; ++i) flood += "\xFF\xFD\xC8";  // DO 200
    std::atomic<bool> written{false};
    // WriteAll can block while the socket is full, so it runs on its own thread while this one
    // pumps and lets the door drain the flood.
    std::thread writer([&] {
        WriteAll(line.caller, flood);
        written.store(true);
    });
    bool allWritten = PumpUntil(pump, [&] { return written.load(); }, 20000);
    // A writer still stuck in its write would make the join wait forever; shutting the socket down
    // makes that write fail.
    if (!allWritten) shutdown(line.caller, SHUT_RDWR);
    writer.join();
    ASSERT_TRUE(allWritten);
    // Waits until the endpoint has read the whole flood from its socket, so that MARK is queued
    // behind the answers and not among them.
    ASSERT_TRUE(PumpUntil(pump, [&] {
        int unread = 0;
        return ioctl(line.door, FIONREAD, &unread) == 0 && unread == 0;
    }));
    // The caller still reads nothing, so toSend can only empty if the endpoint has kept queue
    // space that the answers did not use up.
    pump.toSend = "MARK";
    ASSERT_TRUE(PumpUntil(pump, [&] { return pump.toSend.empty(); })) << "the door's output has its room";

    std::string wire;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        auto end = Clock::now() + std::chrono::seconds(10);
        char chunk[4096];
        // Stops once the bytes end in MARK, and otherwise at the deadline or at end of file. The
        // short poll lets the deadline be checked even when nothing arrives.
        while (Clock::now() < end && !(wire.size() >= 4 && wire.compare(wire.size() - 4, 4, "MARK") == 0)) {
            pollfd p{line.caller, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(line.caller, chunk, sizeof chunk);
            if (n <= 0) break;
            wire.append(chunk, static_cast<std::size_t>(n));
        }
        done.store(true);
    });
    PumpUntil(pump, [&] { return done.load(); }, 15000);
    // After the join the reader no longer touches wire, so the test can go through it without a
    // lock.
    reader.join();

    std::string data;
    int refusals = 0;
    bool whole = true;
    // Splits the captured bytes into plain data and commands of 3 bytes. For FF FC C8 the refusal
    // is counted, i moves on by 2, and the loop's own step makes it 3.
    for (std::size_t i = 0; i < wire.size(); ++i) {
        auto b = static_cast<unsigned char>(wire[i]);
        if (b != 0xFF) {
            data.push_back(wire[i]);
            continue;
        }
        // A command at the very end without its two following bytes was cut short.
        if (i + 2 >= wire.size()) {
            whole = false;
            break;
        }
        auto command = static_cast<unsigned char>(wire[i + 1]);
        auto option = static_cast<unsigned char>(wire[i + 2]);
        if (command == 0xFC && option == 200) {
            // 0xC8 is 200, the option the flood asked for, so this is a complete refusal. The
            // other commands allowed are the four the door sends when the line opens.
            ++refusals;
        } else if (!(command == 0xFB && (option == 1 || option == 3)) &&
                   !(command == 0xFD && (option == 0x18 || option == 0x1F))) {
            whole = false;  // a cut answer took the next byte as its option
        }
        i += 2;
    }
    EXPECT_TRUE(whole);
    // Any piece of a broken answer that slipped through as data would show up here beside MARK.
    EXPECT_EQ(data, "MARK");
    // The number of refusals is left open, because answers that found no room may be dropped.
    EXPECT_GT(refusals, 0);
}

TEST_F(EndpointStream, InputReachesTheUartNoFasterThanTheLine) {
    struct Case {
        std::int32_t bps;
        double atLeastSeconds;  // 2,000 characters of 10 bits, less a little slack
    };
    // The 2,000 characters make 20,000 bits, which take about 0.52 s at 38400 and 0.17 s at
    // 115200. Each bound lies a little below that.
    for (Case c : {Case{38400, 0.50}, Case{115200, 0.16}}) {
        SocketPair pair;
        ASSERT_NE(OpenFd(pair.door), nullptr);
        pump.received.clear();
        // The speed is set before the caller writes, so that the whole paste is timed at the rate
        // under test.
        pump.endpoint->ops->speed(*pump.endpoint, c.bps);
        std::string paste;
        // The repeating alphabet makes a lost or swapped character visible in the comparison,
        // which a run of one letter would not.
        for (int i = 0; i < 2000; ++i) paste.push_back(static_cast<char>('a' + i % 26));
        auto start = Clock::now();
        WriteAll(pair.caller, paste);
        ASSERT_TRUE(PumpUntilReceived(pump, paste.size(), 10000)) << c.bps;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(pump.received, paste) << "nothing lost or reordered at " << c.bps;
        // Only a lower bound is checked, since a busy machine may take longer without the pacing
        // being at fault.
        EXPECT_GE(seconds, c.atLeastSeconds) << c.bps;
        CloseEndpoints();
    }
}

TEST_F(EndpointStream, OutputPacedWhenAsked) {
    EndpointOptions paced;
    paced.paceOutput = true;
    ASSERT_NE(OpenFd(line.door, paced), nullptr);
    pump.endpoint->ops->speed(*pump.endpoint, 38400);
    std::string arrived;
    // ReadFor waits for the bytes, so it runs beside the pump. The test reads arrived only after
    // the join.
    std::thread caller([&] { arrived = ReadFor(line.caller, 1000); });
    pump.toSend = std::string(1000, 'x');
    auto start = Clock::now();
    PumpUntil(pump, [&] { return pump.toSend.empty(); });
    PumpUntil(pump, [] { return false; }, 50);  // what was taken last leaves too
    caller.join();
    EXPECT_EQ(arrived, std::string(1000, 'x'));
    // The 1000 characters of 10 bits at 38400 take about 0.26 s; without pacing they would pass in
    // far less.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.24);
}

TEST_F(EndpointStream, HangUpDropsCarrier) {
    // The peer closes.
    ASSERT_NE(OpenFd(line.door), nullptr);
    close(line.caller);
    // Forgetting the number keeps the destructor from closing it again, when it might already
    // belong to another descriptor.
    line.caller = -1;
    // The read of 0 bytes is the hang-up, whatever an earlier call on the
    // line's thread left in errno (a full socket's EAGAIN, say).
    errno = EAGAIN;
    EXPECT_TRUE(PumpUntil(pump, [&] { return !Carrier(*pump.endpoint); }));
    // Output after the hang-up goes nowhere, and the transmitter does not stall.
    pump.toSend = "lost";
    // A single round without waiting has to be enough: a transmitter that held on to output
    // without a carrier would leave the door waiting.
    PumpOnce(pump, 0);
    EXPECT_TRUE(pump.toSend.empty());
    CloseEndpoints();

    // A hang-up signal reaches inherited descriptors.
    SocketPair pair;
    ASSERT_NE(OpenFd(pair.door), nullptr);
    EXPECT_TRUE(Carrier(*pump.endpoint));
    // The caller's side is still open here, so the loss of carrier below comes from this call and
    // not from the peer.
    EXPECT_TRUE(EndpointsHangUp());
    EXPECT_FALSE(Carrier(*pump.endpoint));
    CloseEndpoints();
    EXPECT_FALSE(EndpointsHangUp()) << "no endpoint left to take it";
}

TEST_F(EndpointStream, StdioCarriesTheCaller) {
    SocketPair in;
    // The test framework prints to standard output, which goes to the caller from here on. Results
    // are therefore kept in variables and checked only after both descriptors are put back.
    int savedIn = dup(STDIN_FILENO);
    int savedOut = dup(STDOUT_FILENO);
    dup2(in.door, STDIN_FILENO);
    dup2(in.door, STDOUT_FILENO);
    // The copies at 0 and 1 keep the socket open, so the original number is no longer needed.
    close(in.door);
    Endpoint* e = OpenEndpoint(2, {}, [](Endpoint& ep) { return EndpointOpenStdio(ep); });
    // This should hold only while an endpoint has the standard streams; it is asked again after
    // the close and must then be false.
    bool headless = EndpointsUseStdio();
    std::string received;
    std::string sent;
    bool carrierAfterHangUp = true;
    if (e != nullptr) {
        pump.endpoint = e;
        WriteAll(in.caller, "key");
        PumpUntilReceived(pump, 3);
        received = pump.received;
        pump.toSend = "text";
        PumpUntil(pump, [&] { return pump.toSend.empty(); });
        sent = ReadFor(in.caller, 4);
        // The caller's side stays open, so only this call can take the carrier away.
        EndpointsHangUp();
        carrierAfterHangUp = Carrier(*e);
    }
    CloseEndpoints();
    bool stillStdio = EndpointsUseStdio();
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);

    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(headless);
    EXPECT_FALSE(stillStdio);
    EXPECT_EQ(received, "key");
    EXPECT_EQ(sent, "text");
    EXPECT_FALSE(carrierAfterHangUp);
}

TEST_F(EndpointStream, StdioPipesWhoseReaderIsGoneDropCarrierNotTheDoor) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // A write to a pipe without a reader fails and raises SIGPIPE, which by default ends the
    // process. Reaching the checks at the end shows that the signal did not.
    close(out[0]);  // nobody reads what the door writes
    int savedIn = dup(STDIN_FILENO);
    int savedOut = dup(STDOUT_FILENO);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(out[1]);
    // The telnet offer is written at once, on this thread.
    Endpoint* e = OpenEndpoint(2, Telnet(), [](Endpoint& ep) { return EndpointOpenStdio(ep); });
    // The carrier is read at once, with no pumping, so the failed write of the opening offer has
    // to be enough to drop it.
    bool carrier = e != nullptr && Carrier(*e);
    CloseEndpoints();
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);
    // The write end of the input pipe stays open until now, so the carrier was not lost through an
    // end of file on input.
    close(in[1]);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(carrier);
}

// Either side of a caller on stdio pipes closing is the caller gone, while
// the door only waits for a key and writes nothing.
TEST_F(EndpointStream, StdioCallerClosingEitherSideDropsCarrierAtOnce) {
    for (bool closeReading : {true, false}) {
        SCOPED_TRACE(closeReading ? "the caller stops reading" : "the caller stops writing");
        int in[2];
        int out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        int savedIn = dup(STDIN_FILENO);
        int savedOut = dup(STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(out[1]);
        Endpoint* e = OpenEndpoint(2, {}, [](Endpoint& ep) { return EndpointOpenStdio(ep); });
        bool carrierBefore = false;
        bool dropped = false;
        if (e != nullptr) {
            pump.endpoint = e;
            PumpOnce(pump, 50);
            carrierBefore = Carrier(*e);
            close(closeReading ? out[0] : in[1]);
            dropped = PumpUntil(pump, [&] { return !Carrier(*e); }, 1000);
        }
        CloseEndpoints();
        pump = EndpointPump();
        dup2(savedIn, STDIN_FILENO);
        dup2(savedOut, STDOUT_FILENO);
        close(savedIn);
        close(savedOut);
        close(closeReading ? in[1] : out[0]);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(carrierBefore);
        EXPECT_TRUE(dropped);
    }
}

TEST_F(EndpointStream, SettingsChooseTheEndpointAndItsOptions) {
    SocketPair pair;
    std::string fd = "fd:" + std::to_string(pair.door);
    setenv("DOORKIT_COM3", fd.c_str(), 1);
    setenv("DOORKIT_COM3_CHARSET", "utf8", 1);
    // A descriptor number that is not open: this port must fail with a message while the one on
    // COM3 still opens.
    setenv("DOORKIT_COM4", "fd:999", 1);
    testing::internal::CaptureStderr();
    EndpointsStart();
    std::string said = testing::internal::GetCapturedStderr();
    // The variables are removed before the first assertion, because a failing one returns early
    // and would leave them set for later tests.
    unsetenv("DOORKIT_COM3");
    unsetenv("DOORKIT_COM3_CHARSET");
    unsetenv("DOORKIT_COM4");

    Endpoint* e = EndpointOf(3);
    ASSERT_NE(e->ops, nullptr);
    EXPECT_TRUE(e->options.utf8);
    EXPECT_FALSE(e->options.telnet);
    pump.endpoint = e;
    pump.toSend = "\xC4";
    PumpUntil(pump, [&] { return pump.toSend.empty(); });
    // The byte 0xC4 is a horizontal line in the PC set and takes 3 bytes in UTF-8, which shows
    // that the setting reached the endpoint's output.
    EXPECT_EQ(ReadFor(pair.caller, 3), "\u2500");
    // A port that failed to open keeps its record but has no ops, which is how it is told from an
    // open one.
    EXPECT_EQ(EndpointOf(4)->ops, nullptr);
    // The whole text is compared, so the port that opened must have printed nothing.
    EXPECT_EQ(said, "doorkit: COM4: fd:999 is not open: Bad file descriptor; the port has no carrier\n");
}

TEST_F(EndpointStream, ALineHandedOverLaterTakesTheOptionsReadAtStart) {
    setenv("DOORKIT_COM2_CHARSET", "utf8", 1);
    setenv("DOORKIT_COM2_DEL", "keep", 1);
    EndpointsStart();
    unsetenv("DOORKIT_COM2_CHARSET");  // the settings are read once, at start
    unsetenv("DOORKIT_COM2_DEL");
    SocketPair pair;
    std::string fd = "fd:" + std::to_string(pair.door);
    // The last argument asks for telnet, and no variable set here says otherwise.
    ASSERT_TRUE(EndpointsOpenHandedOver(2, fd.c_str(), true));
    Endpoint* e = EndpointOf(2);
    EXPECT_TRUE(e->options.telnet);  // what the handover asked for, as the kind's default
    EXPECT_TRUE(e->options.utf8);
    // "keep" leaves DEL as the caller sends it, so the option that turns it into Backspace is off.
    EXPECT_FALSE(e->options.delAsBs);
    EndpointsClose();
}

// The character set and DEL a line takes when the sysop set neither: telnet
// asks the caller's terminal; stdio and a line a drop file handed over read
// UTF-8 and the PC's characters alike; DEL erases on every line but a
// serial device's.
TEST_F(EndpointStream, EachKindOfLineHasItsDefaults) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string fd = "fd";  // a socket made for the case
    struct Case {
        std::string value;
        bool handedOver;
        bool telnet;  // as the handover asks
        bool charsetAuto, anyIn, delAsBs;
    };
    const Case cases[] = {
        {fd, false, false, false, false, true},
        {fd, true, false, false, true, true},
        {fd, true, true, true, false, true},
        {"connect:127.0.0.1:" + std::to_string(ntohs(address.sin_port)), false, false, false, false, true},
        {ptsname(master), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + (c.handedOver ? " handed over" : ""));
        SocketPair pair;
        std::string value = c.value == fd ? "fd:" + std::to_string(pair.door) : c.value;
        if (!c.handedOver) setenv("DOORKIT_COM1", value.c_str(), 1);
        EndpointsStart();
        unsetenv("DOORKIT_COM1");
        if (c.handedOver) {
            ASSERT_TRUE(EndpointsOpenHandedOver(1, value.c_str(), c.telnet));
        }
        Endpoint* e = EndpointOf(1);
        ASSERT_NE(e->ops, nullptr);
        EXPECT_EQ(e->options.charsetAuto, c.charsetAuto);
        EXPECT_EQ(e->options.anyIn, c.anyIn);
        EXPECT_FALSE(e->options.utf8 || e->options.utf8In);
        EXPECT_EQ(e->options.delAsBs, c.delAsBs);
        EndpointsClose();
        int accepted = accept(listener, nullptr, nullptr);
        if (accepted >= 0) close(accepted);
    }
    close(master);
    close(listener);
}

TEST(EndpointOpen, UnusableEndpointSaysSoInOneLine) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int port = FreeTcpPort();
    std::string busy = "127.0.0.1:" + std::to_string(port);
    std::string refused = "127.0.0.1:" + std::to_string(FreeTcpPort());
    {
        // The listening socket serves two cases: its port is the busy one, and its descriptor is
        // the listener that cannot be a caller.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(taken, 1), 0);
    }
    // Descriptors a BBS might hand over by mistake.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int regular = fileno(file);
    int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The inner function keeps its own copy of fd, because the outer parameter is gone by the time
    // the case runs.
    auto fdCase = [](int fd) { return [fd](Endpoint& e) { return EndpointOpenFd(e, fd); }; };
    auto fdSays = [](int fd, const std::string& what) {
        return "doorkit: COM1: fd:" + std::to_string(fd) + " is " + what + "; the port has no carrier\n";
    };
    struct Case {
        std::function<bool(Endpoint&)> open;
        std::string says;
    };
    // Each case pairs a way of opening with the exact line it must print, the reason first and the
    // loss of carrier last. The descriptor cases cover both directions of a pipe, since a line has
    // to be readable and writable.
    const Case cases[] = {
        {[](Endpoint& e) { return EndpointOpenDevice(e, "/dev/no-such-serial-port"); },
         "doorkit: COM1: cannot open /dev/no-such-serial-port: No such file or directory; the port has no carrier\n"},
        {[](Endpoint& e) { return EndpointOpenDevice(e, "/dev/null"); },
         "doorkit: COM1: /dev/null is no terminal device: Inappropriate ioctl for device; the port has no carrier\n"},
        {[&](Endpoint& e) { return EndpointOpenListen(e, busy.c_str()); },
         "doorkit: COM1: cannot listen on " + busy + ": Address already in use; the port has no carrier\n"},
        {[&](Endpoint& e) { return EndpointOpenConnect(e, refused.c_str()); },
         "doorkit: COM1: cannot connect to " + refused + ": Connection refused; the port has no carrier\n"},
        {[](Endpoint& e) { return EndpointOpenConnect(e, "no-port-here"); },
         "doorkit: COM1: connect:no-port-here is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier\n"},
        {[](Endpoint& e) { return EndpointOpenListen(e, "[::1:23"); },
         "doorkit: COM1: listen:[::1:23 is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier\n"},
        // Ports past 65535 would wrap, and 0 would be any port.
        {[](Endpoint& e) { return EndpointOpenListen(e, "127.0.0.1:999999"); },
         "doorkit: COM1: listen:127.0.0.1:999999 is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier\n"},
        {[](Endpoint& e) { return EndpointOpenListen(e, ":65536"); },
         "doorkit: COM1: listen::65536 is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier\n"},
        {[](Endpoint& e) { return EndpointOpenConnect(e, "localhost:0"); },
         "doorkit: COM1: connect:localhost:0 is not HOST:PORT with a PORT of 1 to 65535; the port has no carrier\n"},
        // The sysop's own console is no caller's line.
        {fdCase(0), fdSays(0, "the door's own standard input (a caller there is \"stdio\")")},
        {fdCase(1), fdSays(1, "the door's own standard output (a caller there is \"stdio\")")},
        {fdCase(2), fdSays(2, "the door's own standard error")},
        {fdCase(taken), fdSays(taken, "a listening socket, not a connected caller")},
        {fdCase(unconnected), fdSays(unconnected, "a socket with no caller connected")},
        {fdCase(regular), fdSays(regular, "a regular file, not a line to a caller")},
        {fdCase(directory), fdSays(directory, "a directory, not a line to a caller")},
        {fdCase(pipeEnds[1]), fdSays(pipeEnds[1], "open for writing only; a line needs both ways")},
        {fdCase(pipeEnds[0]), fdSays(pipeEnds[0], "open for reading only; a line needs both ways")},
    };
    // No case leaves an endpoint open, so port 1 can be tried again each time without closing
    // anything in between.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Endpoint* e = OpenEndpoint(1, {}, c.open);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(said, c.says);
    }
    // This also closes regular, which is only the number of the descriptor inside file.
    std::fclose(file);
    close(directory);
    close(unconnected);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(taken);
}

}  // namespace
