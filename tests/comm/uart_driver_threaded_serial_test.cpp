// The driver with the bus thread and an in-memory caller: bytes both ways
// at once, nothing lost or reordered, the outside slow or quick; a burst
// goes through in one interrupt entry.
#include <atomic>
#include <chrono>
#include <thread>

#include "comm/line_wait.h"
#include "comm/serial_world.h"
#include "platform/host/console_host.h"
#include "platform/host/memory_endpoint.h"
#include "platform/keys.h"
#include "platform/pc/bus.h"
#include "platform/ports.h"
#include "platform/serial_chips.h"

namespace {

// A mebibyte each way; a sanitizer's build moves an eighth of it, which
// still fills every buffer thousands of times.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kMebibyte = 1 << 17;
#else
constexpr int kMebibyte = 1 << 20;
#endif

std::atomic<int> gEntries{0};
void CountingService() {
    gEntries.fetch_add(1);
    UartService();
}

// IRQ 4 at the interrupt controller's mask: bytes wait on either side of
// the UART while it is held.
void HoldIrq4(bool held) {
    std::uint8_t mask = PortIn(kPicMasterMask);
    PortOut(kPicMasterMask, static_cast<std::uint8_t>(held ? mask | 0x10 : mask & ~0x10));
}

std::uint8_t ToPc(long i) { return static_cast<std::uint8_t>(i * 7 + (i >> 9)); }
std::uint8_t FromPc(long i) { return static_cast<std::uint8_t>(i * 13 + (i >> 11) + 1); }

class UartThreaded : public SerialWorld {
protected:
    void Start(int fromPcCapacity) {
        ASSERT_NE(MemoryEndpointAttach(1), nullptr);
        MemoryEndpointSetCapacity(1, 64 * 1024, fromPcCapacity);
        BusStart();
        ASSERT_TRUE(UartInstall(1, 256, 32));
        UartPorts[0].UartFlow.store(FlowRts);  // the memory caller holds its bytes while RTS is low
        UartSetLine(1, 115200, 8, 'N', 1);
        while (UartCarrier(1) == 0) std::this_thread::yield();  // the bus's first look at the lines
    }
};

struct Pace {
    const char* name;
    int fromPcCapacity;  // bytes the outside holds before the PC's transmitter waits
    int takeMax;         // bytes the outside takes at a time
};

class UartBothWays : public UartThreaded, public ::testing::WithParamInterface<Pace> {};

TEST_P(UartBothWays, AMebibyteEachWayAtOnceArrivesWholeAndInOrder) {
    const Pace pace = GetParam();
    Start(pace.fromPcCapacity);
    std::atomic<bool> outsideOk{true};
    std::thread outside([&] {
        long pushed = 0, taken = 0;
        std::uint8_t buf[4096], out[4096];
        int outLength = 0, outAt = 0;
        while (pushed < kMebibyte || taken < kMebibyte) {
            if (outAt == outLength && pushed < kMebibyte) {
                outLength = 0;
                while (outLength < static_cast<int>(sizeof out) && pushed + outLength < kMebibyte) {
                    out[outLength] = ToPc(pushed + outLength);
                    ++outLength;
                }
                outAt = 0;
            }
            int n = outAt < outLength ? MemoryEndpointPush(1, out + outAt, outLength - outAt) : 0;
            outAt += n;
            pushed += n;
            int got = MemoryEndpointTake(1, buf, pace.takeMax);
            for (int i = 0; i < got; ++i, ++taken)
                if (buf[i] != FromPc(taken)) outsideOk = false;
            if (got == 0) std::this_thread::yield();
        }
    });
    long sent = 0, read = 0;
    bool inOrder = true;
    while (sent < kMebibyte || read < kMebibyte) {
        if (sent < kMebibyte) {
            String s;
            while (s.length < kTextMax && sent + s.length < kMebibyte) {
                s.chars[s.length] = static_cast<char>(FromPc(sent + s.length));
                ++s.length;
            }
            UartSendString(1, s);
            sent += s.length;
        }
        while (!(UartPorts[0].UartStatus.load() & InEmpty)) {
            if (UartTryRead(1) != ToPc(read)) inOrder = false;
            ++read;
        }
        if (sent >= kMebibyte && read < kMebibyte) std::this_thread::yield();
    }
    outside.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(outsideOk.load());
    EXPECT_EQ(read, kMebibyte);
    EXPECT_EQ(MemoryEndpointControl(1), kControlDtr | kControlRts);
    EXPECT_EQ(MemoryEndpointSpeed(1), 115200);
}

INSTANTIATE_TEST_SUITE_P(Outside, UartBothWays,
                         ::testing::Values(Pace{"Quick", 64 * 1024, 4096}, Pace{"Slow", 16, 3}),
                         [](const ::testing::TestParamInfo<Pace>& p) { return std::string(p.param.name); });

// While the line can take or give a byte at once, the routine's loop over
// IIR meets the next event within the same entry.
TEST_F(UartThreaded, ABurstEachWayTakesOneInterruptEntry) {
    Start(64 * 1024);
    SetVector(0x0C, CountingService);
    constexpr int kOut = 30;  // the transmit buffer holds 31
    constexpr int kIn = 128;  // below the receive buffer's high water
    HoldIrq4(true);
    for (int i = 0; i < kOut; ++i) UartWrite(1, FromPc(i));
    gEntries = 0;
    HoldIrq4(false);
    std::uint8_t out[kOut] = {};
    int taken = 0;
    while (taken < kOut) taken += MemoryEndpointTake(1, out + taken, kOut - taken);
    for (int i = 0; i < kOut; ++i) EXPECT_EQ(out[i], FromPc(i)) << i;
    EXPECT_LE(gEntries.load(), 2);

    HoldIrq4(true);
    std::uint8_t in[kIn];
    for (int i = 0; i < kIn; ++i) in[i] = ToPc(i);
    ASSERT_EQ(MemoryEndpointPush(1, in, kIn), kIn);
    while (!(PortIn(0x3F8 + kUartLsr) & kLsrReady)) std::this_thread::yield();  // the first is in RBR
    gEntries = 0;
    HoldIrq4(false);
    for (int i = 0; i < kIn; ++i) EXPECT_EQ(UartRead(1), ToPc(i)) << i;
    EXPECT_LE(gEntries.load(), 2);
}

TEST_F(UartThreaded, AReceivedBurstStopsAtRtsAndLosesNothing) {
    Start(64 * 1024);
    // RTS falls only when the buffer is full: a byte taken in before the
    // routine chose RTS for the one before it would be lost.
    DisableInterrupts();
    UartPorts[0].HighWater = 0xFFFF;
    EnableInterrupts();
    constexpr int kIn = 600;  // more than the receive buffer holds
    std::uint8_t in[kIn];
    for (int i = 0; i < kIn; ++i) in[i] = ToPc(i);
    ASSERT_EQ(MemoryEndpointPush(1, in, kIn), kIn);
    // The burst runs into RTS.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((MemoryEndpointControl(1) & kControlRts) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(MemoryEndpointControl(1) & kControlRts, 0);
    EXPECT_EQ(UartPorts[0].UartStatus.load() & InOverflow, 0);
    for (int i = 0; i < kIn; ++i) EXPECT_EQ(UartRead(1), ToPc(i)) << i;
}

TEST_F(UartThreaded, TheCarrierDroppingEndsAWaitForRoom) {
    Start(1);  // the outside takes nothing: endpoint, transmitter and buffer fill
    std::atomic<bool> dropped{false};
    std::thread outside([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dropped = true;
        MemoryEndpointSetLines(1, kLineCts | kLineDsr);
    });
    for (int i = 0; i < 40; ++i) UartWrite(1, 'w');
    EXPECT_TRUE(dropped.load());  // the writes waited for room until the carrier went
    outside.join();
    EXPECT_EQ(UartCarrier(1), 0);
    EXPECT_EQ(MemoryEndpointPending(1), 1);
}

// Seconds since 'start'.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(UartThreaded, APortWhoseInterruptNeverComesIsDeafWithinTheLimit) {
    ASSERT_NE(MemoryEndpointAttach(1), nullptr);
    UartPortTable[0].Irq = 5;  // the UART stays wired to IRQ 4
    BusStart();
    ASSERT_TRUE(UartInstall(1, 256, 32));
    UartSetLine(1, 115200, 8, 'N', 1);
    while (UartCarrier(1) == 0) std::this_thread::yield();
    auto start = std::chrono::steady_clock::now();
    String text;
    for (int i = 0; i < 200; ++i) TextAppend(text, "d");
    UartSendString(1, text);  // every character after the 32nd finds the queue full
    double took = Since(start);
    EXPECT_EQ(UartPorts[0].GaveUp, UartDeaf);
    EXPECT_GE(took, UartDeafHundredths / 100.0 - 0.5);
    EXPECT_LT(took, UartDeafHundredths / 100.0 + 5.0);  // once, not once a character
    EXPECT_EQ(UartCarrier(1), 1);
    UartPortTable[0].Irq = 4;
}

TEST_F(UartThreaded, APortWhoseInterruptsComeLateButMoveIsNeverDeaf) {
    Start(64 * 1024);
    std::atomic<bool> flooding{true};
    std::atomic<long> arrived{0};
    std::atomic<bool> inOrder{true};
    std::thread outside([&] {
        std::uint8_t buf[4096];
        while (flooding.load() || MemoryEndpointPending(1) > 0) {
            int n = MemoryEndpointTakeWaiting(1, buf, sizeof buf, 20);
            for (int i = 0; i < n; ++i)
                if (buf[i] != FromPc(arrived.load() + i)) inOrder = false;
            arrived += n;
        }
    });
    // Past the deaf limit, the queue never empty: each round the interrupt
    // is held back while the door's looks find the UART waiting for its
    // routine, then comes and moves a few characters.
    long sent = 0;
    auto start = std::chrono::steady_clock::now();
    while (Since(start) < UartDeafHundredths / 100.0 + 1.0 && UartPorts[0].GaveUp == UartServing) {
        HoldIrq4(true);
        while (UartBufferLevel(1, 'O') < 31) UartTryWrite(1, FromPc(sent++));
        for (int look = 0; look < 10; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            UartCheckHearing(1);
        }
        HoldIrq4(false);
        for (int i = 0; i < 8; ++i) UartWrite(1, FromPc(sent++));
    }
    EXPECT_EQ(UartPorts[0].GaveUp, UartServing);
    UartWaitSent(1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (arrived.load() < sent && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flooding = false;
    outside.join();
    EXPECT_EQ(arrived.load(), sent);
    EXPECT_TRUE(inOrder.load());
}

TEST_F(UartThreaded, ACallerSlowToReadHoldsOutputAndLosesNothing) {
    Start(1);  // the outside takes nothing for a spell longer than the deaf limit
    std::atomic<bool> written{false};
    std::thread door([&] {
        for (int i = 0; i < 100; ++i) UartWrite(1, FromPc(i));
        written = true;
    });
    auto start = std::chrono::steady_clock::now();
    while (Since(start) < UartDeafHundredths / 100.0 + 1.0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load());
    EXPECT_EQ(UartPorts[0].GaveUp, UartServing);
    MemoryEndpointSetCapacity(1, 64 * 1024, 64 * 1024);  // the caller reads again
    door.join();
    UartWaitSent(1);
    std::uint8_t out[200];
    int n = 0;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         n < 100 && std::chrono::steady_clock::now() < deadline;) {
        int got = MemoryEndpointTake(1, out + n, static_cast<int>(sizeof out) - n);
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n += got;
    }
    ASSERT_EQ(n, 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out[i], FromPc(i)) << i;
}

TEST_F(UartThreaded, TheSysopsF10EndsAWaitForAHeldLine) {
    Start(1);
    ConsoleKeyPush('a');
    ConsoleKeyPushExtended(kF10);
    ConsoleKeyPushExtended(kHome);
    ConsoleKeyPush('b');
    for (int i = 0; i < 40; ++i) UartWrite(1, 'w');  // would wait for the caller
    EXPECT_EQ(UartPorts[0].GaveUp, UartEjected);
    EXPECT_FALSE(ConsoleKeyWaiting());
    // The sysop's other keys wait for the door's key input, in order.
    for (int want : {int{'a'}, 0, int{kHome}, int{'b'}}) {
        ASSERT_TRUE(LineKeyWaiting());
        EXPECT_EQ(LineReadKey(), want);
    }
    EXPECT_FALSE(LineKeyWaiting());
}

}  // namespace
