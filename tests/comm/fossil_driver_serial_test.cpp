// The emulated resident FOSSIL driver over a memory endpoint: its answers,
// its buffers and what reaches the line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/fossil.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"
#include "support/world_reset.h"

namespace {

std::uint16_t Call(std::uint16_t ax, std::uint16_t dx, std::uint16_t cx = 0, const std::uint8_t* block = nullptr) {
    SerialRegisters regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    regs.esDi = block;
    return SerialServiceCall(regs);
}

std::uint16_t Write(std::uint16_t dx, const std::string& bytes) {
    return Call(0x1900, dx, static_cast<std::uint16_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

void Push(int port, const std::string& bytes) {
    MemoryEndpointPush(port, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// What reached the outside after a pass of the (stepped) bus.
std::string Take(int port) {
    BusStepPass();
    std::string out;
    std::uint8_t buf[4096];
    int n;
    while ((n = MemoryEndpointTake(port, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), n);
    return out;
}

class FossilDriver : public ::testing::Test {
protected:
    void SetUp() override {
        WorldReset();
        MemoryEndpointAttach(2);  // FOSSIL port 1
    }
    void TearDown() override { WorldReset(); }
};

TEST_F(FossilDriver, ActivatesAndSetsTheLine) {
    EXPECT_EQ(Call(0x0400, 0x00FF), 0x1954);
    EXPECT_FALSE(FossilDriverOwns(2));
    EXPECT_EQ(Call(0x0400, 1), 0x1954);
    EXPECT_TRUE(FossilDriverOwns(2));
    EXPECT_EQ(MemoryEndpointControl(2), kControlDtr | kControlRts);
    // Ports the driver does not have answer nothing.
    EXPECT_EQ(Call(0x0400, 4), 0);
    EXPECT_EQ(Call(0x0300, 7), 0);

    struct Case {
        std::uint8_t al;
        std::int32_t speed;
    };
    for (Case c : {Case{0x03, 19200}, Case{0x23, 38400}, Case{0x43, 57600}, Case{0x63, 76800}, Case{0x83, 115200},
                   Case{0xA3, 2400}, Case{0xC3, 4800}, Case{0xE3, 9600}}) {
        std::uint16_t status = Call(c.al, 1);
        BusStepPass();
        EXPECT_EQ(MemoryEndpointSpeed(2), c.speed) << int(c.al);
        // CTS, DSR and DCD of the line, bit 3 always; room and empty.
        EXPECT_EQ(status, 0x60B8) << int(c.al);
    }
    FossilDriverSetResident(false);
    EXPECT_EQ(Call(0x0400, 0x00FF), 0);
    EXPECT_EQ(Call(0x0300, 1), 0);
}

TEST_F(FossilDriver, StatusFollowsTheLineAndTheBuffers) {
    Call(0x0400, 1);
    EXPECT_EQ(Call(0x0300, 1), 0x60B8);
    Push(2, "ab");
    EXPECT_EQ(Call(0x0300, 1), 0x61B8);
    EXPECT_EQ(Call(0x0200, 1), 'a');
    EXPECT_EQ(Call(0x0200, 1), 'b');
    EXPECT_EQ(Call(0x0300, 1), 0x60B8);
    MemoryEndpointSetLines(2, kLineCts);
    EXPECT_EQ(Call(0x0300, 1), 0x6018);
    // Waiting for a character on a line without carrier ends with the
    // timeout bit instead of hanging.
    EXPECT_EQ(Call(0x0200, 1), 0x8000);
}

TEST_F(FossilDriver, BlockWriteTakesWhatFitsAndTheLineGetsItAll) {
    Call(0x0400, 1);
    EXPECT_EQ(Write(1, "Hello"), 5);
    EXPECT_EQ(Write(1, ""), 0);
    EXPECT_EQ(Take(2), "Hello");

    // A line that takes nothing: the transmit buffer fills to its size and
    // a block takes only the room left.
    MemoryEndpointSetCapacity(2, 64 * 1024, 1);
    Take(2);
    std::string big(kFossilTransmitBufferSize + 100, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(Write(1, big), kFossilTransmitBufferSize);
    // The line took one byte, which makes room for one more.
    EXPECT_EQ(Write(1, "+-"), 1);
    EXPECT_EQ(Call(0x0300, 1) & 0x6000, 0);  // no room, not empty
    MemoryEndpointSetCapacity(2, 64 * 1024, 64 * 1024);
    std::string out;
    for (int pass = 0; pass < 100 && out.size() < kFossilTransmitBufferSize + 1u; ++pass) out += Take(2);
    EXPECT_EQ(out, big.substr(0, kFossilTransmitBufferSize) + "+");
}

TEST_F(FossilDriver, PurgesDropWhatWaits) {
    Call(0x0400, 1);
    MemoryEndpointSetCapacity(2, 64 * 1024, 1);
    Write(1, "queued");
    Push(2, "typed");
    EXPECT_EQ(Call(0x0300, 1) & 0x4100, 0x0100);
    Call(0x0900, 1);
    Call(0x0A00, 1);
    EXPECT_EQ(Call(0x0300, 1) & 0x6100, 0x6000);
    MemoryEndpointSetCapacity(2, 64 * 1024, 64 * 1024);
    Call(0x0300, 1);
    EXPECT_EQ(Take(2), "q");
}

TEST_F(FossilDriver, AFullReceiveBufferLeavesTheRestOnTheLine) {
    Call(0x0400, 1);
    std::string pasted(kFossilReceiveBufferSize + 500, ' ');
    for (std::size_t i = 0; i < pasted.size(); ++i) pasted[i] = static_cast<char>('A' + i % 26);
    Push(2, pasted);
    std::string read;
    while (Call(0x0300, 1) & 0x0100) read += static_cast<char>(Call(0x0200, 1) & 0xFF);
    EXPECT_EQ(read, pasted);
}

TEST_F(FossilDriver, DtrFlowControlAndTheTransmitterStopReachTheLine) {
    Call(0x0400, 1);
    Call(0x0600, 1);
    BusStepPass();
    EXPECT_EQ(MemoryEndpointControl(2), kControlRts);  // a hang-up
    Call(0x0601, 1);
    BusStepPass();
    EXPECT_EQ(MemoryEndpointControl(2), kControlDtr | kControlRts);

    struct Case {
        const char* name;
        std::uint16_t hold, release;  // the calls that hold and free the output
        std::uint8_t heldLines, freeLines;
        const char* heldInput;  // what the caller sends to hold it
        const char* freeInput;
        std::uint16_t freeCall;  // or a call that frees it, 0 for none
    };
    constexpr std::uint8_t kAll = kLineCts | kLineDsr | kLineDcd;
    for (Case c : {Case{"CTS/RTS", 0x0F02, 0x0F00, kLineDsr | kLineDcd, kAll, "", "", 0},
                   Case{"XON/XOFF", 0x0F01, 0x0F00, kAll, kAll, "\x13", "\x11", 0},
                   Case{"stop", 0x1002, 0x1000, kAll, kAll, "", "", 0x1000}}) {
        MemoryEndpointSetLines(2, c.heldLines);
        Call(c.hold, 1);
        Push(2, c.heldInput);
        Call(0x0300, 1);
        Write(1, "held");
        EXPECT_EQ(Take(2), "") << c.name;
        EXPECT_EQ(Call(0x0300, 1) & 0x4000, 0) << c.name;
        MemoryEndpointSetLines(2, c.freeLines);
        Push(2, c.freeInput);
        if (c.freeCall != 0) Call(c.freeCall, 1);
        Call(0x0300, 1);
        std::string out;
        for (int pass = 0; pass < 10 && out.size() < 4; ++pass) out += Take(2);
        EXPECT_EQ(out, "held") << c.name;
        Call(c.release, 1);
        // XON and XOFF are the line's, never the door's input.
        EXPECT_EQ(Call(0x0C00, 1), 0xFFFF) << c.name;
    }
}

// What the PC's BIOS answers for the emulated driver: nothing.
TEST_F(FossilDriver, WhatTheDriverDoesNotAnswerGoesOnToTheBios) {
    Call(0x0400, 1);
    struct Case {
        std::uint16_t ax, dx;
    };
    for (Case c : {Case{0x1E00, 1}, Case{0x1F00, 1}, Case{0x7E00, 1}, Case{0xFE00, 1}, Case{0x0300, 4}, Case{0x1900, 9}}) {
        SerialCallRegisters regs;
        regs.ax = c.ax;
        regs.bx = 0x1234;
        regs.dx = c.dx;
        SerialServiceExchange(regs);
        EXPECT_EQ(regs.ax, 0) << std::hex << c.ax;
        EXPECT_EQ(regs.bx, 0x1234) << std::hex << c.ax;
        EXPECT_EQ(regs.dx, c.dx) << std::hex << c.ax;
    }
}

bool gRefused = false, gAnswered = false;

// A timer routine that calls the driver; the first time it is refused, it
// lets a character arrive.
void CallingTick() {
    std::uint16_t answer = Call(0x0300, 1);
    if (answer == 0xFFFF) {
        if (!gRefused) Push(2, "r");
        gRefused = true;
    } else if ((answer & 0x00F8) == 0x00B8) {
        gAnswered = true;
    }
}

TEST_F(FossilDriver, ACallFromATimerRoutineWhileAnotherIsAnsweredIsRefused) {
    Call(0x0400, 1);
    gRefused = gAnswered = false;
    SerialCallRegisters add;
    add.ax = 0x1601;
    add.tick = CallingTick;
    SerialServiceExchange(add);
    ASSERT_EQ(add.ax, 0);
    // The receive waits until the routine, run by the timer meanwhile, has
    // been refused and has sent the character.
    EXPECT_EQ(Call(0x0200, 1), 'r');
    EXPECT_TRUE(gRefused);
    EXPECT_EQ(Call(0x0C00, 1), 0xFFFF);  // the buffer holds no more than came
    // Between calls the routine's own call is answered (07h, which never
    // waits for the line, leaves the timer's tick to the end of the call).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!gAnswered && std::chrono::steady_clock::now() < until) Call(0x0700, 1);
    EXPECT_TRUE(gAnswered);
    add.ax = 0x1600;
    SerialServiceExchange(add);
    EXPECT_EQ(add.ax, 0);
}

TEST_F(FossilDriver, TheEndSendsWhatIsQueued) {
    Call(0x0400, 1);
    MemoryEndpointSetCapacity(2, 64 * 1024, 1);
    Write(1, "farewell");
    MemoryEndpointSetCapacity(2, 64 * 1024, 64 * 1024);
    FossilDriverFinish(1000);
    EXPECT_EQ(Take(2), "farewell");
}

}  // namespace
