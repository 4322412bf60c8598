// The driver against the emulated PC in stepped mode: nothing happens on
// the line until the test says so.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "comm/serial_world.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr std::uint8_t kCarrier = kLineDcd | kLineCts | kLineDsr;

// Ports count from 1 and the table from 0, hence the minus one. The base is looked up at each
// read, so a changed table entry takes effect at once.
std::uint8_t Reg(std::uint8_t port, int offset) {
    return PortIn(static_cast<std::uint16_t>(UartPortTable[port - 1].Base + offset));
}

// The divisor latch shares offsets 0 and 1 with the data and interrupt enable registers, and the
// DLAB bit of the line control register chooses between them. The old value must go back before
// returning, or a later read of the interrupt enable register would see the divisor's high byte.
std::uint16_t Divisor(std::uint8_t port) {
    std::uint16_t lcr = static_cast<std::uint16_t>(UartPortTable[port - 1].Base + kUartLcr);
    std::uint8_t was = PortIn(lcr);
    PortOut(lcr, was | kLcrDlab);
    std::uint16_t d = static_cast<std::uint16_t>(Reg(port, kUartDll) | Reg(port, kUartDlm) << 8);
    PortOut(lcr, was);
    return d;
}

std::uint8_t Status(std::uint8_t port) { return UartPorts[port - 1].UartStatus.load(); }

// SerialWorld resets the PC around each test, so a test starts with no port installed and either
// calls Door() or installs by hand when the steps before the install matter.
class UartDriver : public SerialWorld {
protected:
    // Port 1 taken over as the door does it, the caller's modem present.
    void Door() {
        // A failed ASSERT leaves Door() but not the test that called it. The sizes, 256 for input
        // and 32 for output, are what the buffer levels in the tests count against.
        ASSERT_TRUE(UartInstall(1, 256, 32));
        UartSetLine(1, 2400, 8, 'N', 1);
        // The carrier has to be up for the tests that wait: a blocking read gives up with 0 once
        // it is gone.
        BusStepLines(1, kCarrier);
    }
    // Every byte the transmitter holds, taken one by one as a line would.
    static std::vector<std::uint8_t> Drain(std::uint8_t port) {
        // Taking a byte also lets the transmit interrupt load the next one, so the loop empties
        // the driver's output buffer along with the transmitter. It stops early when flow control
        // holds the output.
        std::vector<std::uint8_t> out;
        std::uint8_t b;
        while (BusStepTransmit(port, &b)) out.push_back(b);
        return out;
    }
};

TEST_F(UartDriver, SpeedsGiveTheirDivisorsAndOutOfRangeSpeedsClamp) {
    ASSERT_TRUE(UartInstall(1, 256, 32));
    struct Case { std::int32_t speed; std::uint16_t divisor; };
    // The divisor is 115200 / speed, so 9600 gives 12 and 33600 gives 3.43, rounded to 3. Speeds
    // below 300, zero and negative ones included, take 384, the divisor of 300; a speed above
    // 115200 takes 1.
    const Case cases[] = {{300, 384}, {0, 384}, {200, 384}, {-5, 384}, {1200, 96}, {2400, 48}, {9600, 12},
                          {14400, 8}, {19200, 6}, {28800, 4}, {33600, 3}, {38400, 3}, {57600, 2},
                          {115200, 1}, {230400, 1},
                          // The divisor is rounded to the nearest: 1.5 and 9.6.
                          {76800, 2}, {12000, 10}};
    for (const Case& c : cases) {
        UartSetLine(1, c.speed, 8, 'N', 1);
        EXPECT_EQ(Divisor(1), c.divisor) << c.speed;
    }
    UartSetLine(1, 300, 8, 'N', 1);
    std::uint16_t lcr = UartPortTable[0].Base + kUartLcr;
    // 0x83 is 8N1 (0x03) with DLAB set. The divisor 384 is 0x0180, so the low byte reads 0x80 and
    // the high byte 0x01.
    PortOut(lcr, 0x83);
    EXPECT_EQ(Reg(1, kUartDll), 0x80);
    EXPECT_EQ(Reg(1, kUartDlm), 0x01);
    PortOut(lcr, 0x03);
}

TEST_F(UartDriver, LineFormatsGiveTheirLineControlValues) {
    ASSERT_TRUE(UartInstall(1, 256, 32));
    struct Case { std::uint8_t data; char parity; std::uint8_t stop; std::uint8_t lcr; };
    // Bits 0 and 1 hold the data bits less 5, bit 2 the second stop bit, bits 3 to 5 the parity:
    // 7E1 is 0x02 | 0x18 = 0x1A. Data bits outside 5 to 8 fall back to 8, unknown parity to none
    // and a stop count other than 1 or 2 to one.
    const Case cases[] = {{8, 'N', 1, 0x03}, {7, 'E', 1, 0x1A}, {7, 'e', 1, 0x1A}, {8, 'O', 1, 0x0B},
                          {8, 'M', 1, 0x2B}, {8, 'S', 1, 0x3B}, {8, 'X', 1, 0x03}, {5, 'N', 2, 0x04},
                          {4, 'N', 1, 0x03}, {9, 'N', 1, 0x03}, {8, 'N', 0, 0x03}, {8, 'N', 3, 0x03}};
    for (const Case& c : cases) {
        UartSetLine(1, 9600, c.data, c.parity, c.stop);
        EXPECT_EQ(Reg(1, kUartLcr), c.lcr) << int(c.data) << c.parity << int(c.stop);
    }
}

TEST_F(UartDriver, InstallTakesTheLineAndRefusesWhatItCannotServe) {
    PicRegisters master = PicMaster();
    InterruptRoutine before = GetVector(0x0C);
    // Ports 0 and 5 are refused for their number, port 2 for this line: the two controllers end at
    // IRQ 15. The mask, the vector and the chip must show no trace of the refused installs.
    UartPortTable[1].Irq = 16;
    for (std::uint8_t port : {0, 5, 2}) EXPECT_FALSE(UartInstall(port, 256, 32)) << int(port);
    UartPortTable[1].Irq = 3;
    EXPECT_EQ(GetVector(0x0C), before);
    EXPECT_EQ(PicMaster().imr, master.imr);
    EXPECT_EQ(Reg(1, kUartIer), 0x00);

    ASSERT_TRUE(UartInstall(1, 256, 32));
    EXPECT_FALSE(UartInstall(1, 256, 32));
    EXPECT_EQ(GetVector(0x0C), UartService);
    EXPECT_EQ(SavedVector[4], before);
    EXPECT_EQ(PicMaster().imr & 0x10, 0);
    // Receive (0x01), line status (0x04) and modem status (0x08) are on. Transmit (0x02) stays off
    // until there is something to send.
    EXPECT_EQ(Reg(1, kUartIer), 0x0D);
    // DTR, RTS and OUT2. On a PC, OUT2 gates the UART's interrupt onto the bus, so without it the
    // driver would hear nothing.
    EXPECT_EQ(Reg(1, kUartMcr), 0x0B);
    // 'I' gives the room left in the input buffer, 'O' the bytes queued for output. An unknown
    // letter or a port not installed gives 0.
    EXPECT_EQ(UartBufferLevel(1, 'I'), 256);
    EXPECT_EQ(UartBufferLevel(1, 'O'), 0);
    EXPECT_EQ(UartBufferLevel(1, 'x'), 0);
    EXPECT_EQ(UartBufferLevel(2, 'I'), 0);
}

TEST_F(UartDriver, AHeapThatCannotGiveTheBuffersLeavesThePortUntouched) {
    // Too small for the 256-byte input buffer. The install must fail before it touches the vector
    // or the modem control register.
    HeapReset(200);
    EXPECT_FALSE(UartInstall(1, 256, 32));
    EXPECT_FALSE(UartPorts[0].Installed.load());
    EXPECT_NE(GetVector(0x0C), UartService);
    EXPECT_EQ(Reg(1, kUartMcr), 0x00);
}

TEST_F(UartDriver, ALineOnTheSlaveOpensBothControllersAndEndsBoth) {
    UartPortTable[1].Irq = 10;
    ASSERT_TRUE(UartInstall(2, 256, 32));
    EXPECT_TRUE(UartPorts[1].OnSlave);
    EXPECT_EQ(GetVector(0x72), UartService);
    EXPECT_EQ(PicMaster().imr & 0x04, 0);
    EXPECT_EQ(PicSlave().imr & 0x04, 0);
    {
        // An interrupt of the line in service on both controllers ...
        std::lock_guard<std::mutex> hold(PcLock());
        // The chip calls count from 0, so 1 is port 2's UART.
        Uart8250SetIrq(1, 10);
        PicDrive(10, 9, true);
        EXPECT_EQ(PicAcknowledge(), 0x72);
    }
    EXPECT_NE(PicSlave().isr, 0);
    UartSetLine(2, 9600, 8, 'N', 1);  // ... ends on both.
    // A bit left in service on either controller would keep back further interrupts of that line
    // and of those with lower priority.
    EXPECT_EQ(PicSlave().isr, 0);
    EXPECT_EQ(PicMaster().isr, 0);
    UartPortTable[1].Irq = 3;
}

TEST_F(UartDriver, TheInputBufferFillsThenDropsAndOneReadClearsBoth) {
    Door();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(BusStepReceive(1, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(UartBufferLevel(1, 'I'), 246);
    for (int i = 10; i < 255; ++i) BusStepReceive(1, static_cast<std::uint8_t>(i));
    // 255 characters are held and one place is left; the next one fills the buffer.
    EXPECT_FALSE(Status(1) & InFull);
    BusStepReceive(1, 255);
    EXPECT_TRUE(Status(1) & InFull);
    EXPECT_EQ(UartBufferLevel(1, 'I'), 0);
    BusStepReceive(1, 0xEE);
    EXPECT_TRUE(Status(1) & InOverflow);
    // This 0 is the first character received, not the answer of a read that gave up. The dropped
    // 0xEE does not turn up in the reads that follow.
    EXPECT_EQ(UartRead(1), 0);
    EXPECT_FALSE(Status(1) & (InFull | InOverflow));
    for (int i = 1; i < 256; ++i) ASSERT_EQ(UartTryRead(1), i);
    EXPECT_TRUE(Status(1) & InEmpty);
    EXPECT_EQ(UartTryRead(1), 0);
}

TEST_F(UartDriver, AFullOutputBufferDropsForTryWriteAndWaitsForWrite) {
    Door();
    // With IRQ 4 masked the transmit interrupt stays pending, so the 32 bytes remain in the buffer
    // and fill it exactly.
    PortOut(kPicMasterMask, PicMaster().imr | 0x10);  // no transmit events yet
    for (int i = 0; i < 32; ++i) UartTryWrite(1, static_cast<std::uint8_t>('a' + i % 26));
    EXPECT_TRUE(Status(1) & OutFull);
    EXPECT_EQ(UartBufferLevel(1, 'O'), 32);
    UartTryWrite(1, '!');
    EXPECT_TRUE(Status(1) & OutOverflow);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        UartWrite(1, '#');
        done = true;
    });
    // Gives the writer time to reach its wait. Nothing can make room meanwhile, as the line is
    // still masked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    PortOut(kPicMasterMask, PicMaster().imr & ~0x10);
    CpuDeliver();  // one byte goes to the transmitter, which makes room ...
    writer.join();  // ... and clears the overflow the writer waited behind
    EXPECT_FALSE(Status(1) & OutOverflow);
    std::vector<std::uint8_t> sent = Drain(1);
    // The 32 queued bytes and the '#' that waited; the '!' was dropped.
    ASSERT_EQ(sent.size(), 33u);
    EXPECT_EQ(sent[0], 'a');
    EXPECT_EQ(sent[31], 'a' + 31 % 26);
    EXPECT_EQ(sent[32], '#');
}

TEST_F(UartDriver, TheLastTransmitSetsOutEmptyAndTurnsTheInterruptOff) {
    Door();
    String text = MakeText("hi!");
    UartSendString(1, text);
    UartSendString(1, String());
    CpuDeliver();  // the transmit kick's interrupt: 'h' is written
    EXPECT_TRUE(Reg(1, kUartIer) & kIerTransmit);
    std::uint8_t b;
    ASSERT_TRUE(BusStepTransmit(1, &b));  // 'h' leaves; 'i' is written, '!' queued
    // OutEmpty speaks of the driver's buffer, not of the transmitter: it is set below while '!'
    // has still to leave.
    EXPECT_FALSE(Status(1) & OutEmpty);
    ASSERT_TRUE(BusStepTransmit(1, &b));  // the event that writes '!' empties the buffer
    EXPECT_TRUE(Status(1) & OutEmpty);
    ASSERT_TRUE(BusStepTransmit(1, &b));
    EXPECT_EQ(b, '!');
    // The event after the last byte finds nothing queued and switches the transmit interrupt off.
    EXPECT_FALSE(Reg(1, kUartIer) & kIerTransmit);
    UartWaitSent(1);  // returns at once
    EXPECT_FALSE(BusStepTransmit(1, &b));
}

TEST_F(UartDriver, TwoEventsOfOnePortAreServedInOneEntry) {
    Door();
    UartTryWrite(1, 'x');
    CpuDeliver();  // 'x' sits in the transmitter
    // Holds back delivery so that a received character and an empty transmitter are both pending
    // when the service routine is entered.
    DisableInterrupts();
    UartPorts[0].UartStatus.fetch_and(static_cast<std::uint8_t>(~OutEmpty));  // pretend more is queued
    {
        // The chip functions are called directly here, not through a port access or a bus step, so
        // the test takes the PC's lock itself.
        std::lock_guard<std::mutex> hold(PcLock());
        const std::uint8_t in = 'k';
        Uart8250Receive(0, &in, 1);
        std::uint8_t out;
        Uart8250PeekSent(0, &out, 1);
        Uart8250TakeSent(0, 1);
    }
    // The mark must be true again before delivery: the service routine then finds nothing to send
    // and turns the transmit interrupt off.
    UartPorts[0].UartStatus.fetch_or(OutEmpty);
    EnableInterrupts();
    // One entry has to serve both events; the checks below look for the character read and the
    // transmit interrupt off.
    EXPECT_EQ(CpuDeliver(), 1);
    EXPECT_EQ(UartTryRead(1), 'k');
    EXPECT_FALSE(Reg(1, kUartIer) & kIerTransmit);
    EXPECT_EQ(PicMaster().isr, 0);
}

TEST_F(UartDriver, XoffHoldsOutputAndXonResumesItWithNeitherReceived) {
    Door();
    UartPorts[0].UartFlow.store(FlowXonXoff);
    UartTryWrite(1, '1');
    CpuDeliver();  // '1' is in the transmitter
    // 0x13 is XOFF and 0x11 XON. The hold stops the loading of further bytes, so '1', already in
    // the transmitter, still leaves.
    BusStepReceive(1, 0x13);
    EXPECT_TRUE(Status(1) & XoffHold);
    UartTryWrite(1, '2');
    UartTryWrite(1, '3');
    std::uint8_t b;
    ASSERT_TRUE(BusStepTransmit(1, &b));
    EXPECT_EQ(b, '1');
    EXPECT_FALSE(BusStepTransmit(1, &b));  // held
    EXPECT_EQ(UartBufferLevel(1, 'O'), 2);
    BusStepReceive(1, 0x11);
    EXPECT_FALSE(Status(1) & XoffHold);
    EXPECT_EQ(Drain(1), (std::vector<std::uint8_t>{'2', '3'}));
    // Neither control character was stored as input.
    EXPECT_TRUE(Status(1) & InEmpty);
}

TEST_F(UartDriver, CtsLowHoldsOutputUntilItRises) {
    Door();
    UartPorts[0].UartFlow.store(FlowCts);
    // The line without CTS. The byte written next stays in the buffer and does not reach the
    // transmitter.
    BusStepLines(1, kLineDcd | kLineDsr);
    EXPECT_TRUE(Status(1) & CtsHold);
    UartTryWrite(1, 'c');
    std::uint8_t b;
    EXPECT_FALSE(BusStepTransmit(1, &b));
    BusStepLines(1, kCarrier);
    EXPECT_FALSE(Status(1) & CtsHold);
    EXPECT_EQ(Drain(1), (std::vector<std::uint8_t>{'c'}));

    // CTS falling while sending: the transmit interrupt goes off, the
    // character in the transmitter leaves, the rest stays queued.
    for (char c : {'x', 'y', 'z'}) UartTryWrite(1, static_cast<std::uint8_t>(c));
    CpuDeliver();  // 'x' is in the transmitter
    BusStepLines(1, kLineDcd | kLineDsr);
    EXPECT_FALSE(Reg(1, kUartIer) & kIerTransmit);
    EXPECT_EQ(Drain(1), (std::vector<std::uint8_t>{'x'}));
    EXPECT_EQ(UartBufferLevel(1, 'O'), 2);
    BusStepLines(1, kCarrier);
    EXPECT_EQ(Drain(1), (std::vector<std::uint8_t>{'y', 'z'}));
}

TEST_F(UartDriver, RtsFallsAt255HeldAndRisesAt254) {
    Door();
    UartPorts[0].UartFlow.store(FlowRts);
    // 254 of 256 places taken keep RTS up. The 255th character lowers it with one place still
    // free, and one read, back to 254, raises it.
    for (int i = 0; i < 254; ++i) BusStepReceive(1, 'r');
    EXPECT_TRUE(Reg(1, kUartMcr) & kMcrRts);
    BusStepReceive(1, 'r');
    EXPECT_FALSE(Reg(1, kUartMcr) & kMcrRts);
    UartTryRead(1);
    EXPECT_TRUE(Reg(1, kUartMcr) & kMcrRts);
}

TEST_F(UartDriver, FlushEmptiesWhatItNamesInEitherCase) {
    Door();
    for (int i = 0; i < 5; ++i) BusStepReceive(1, 'f');
    // 'X' names no buffer, so the five characters stay: 256 - 5 = 251.
    UartFlush(1, 'X');
    EXPECT_EQ(UartBufferLevel(1, 'I'), 251);
    UartFlush(1, 'i');
    EXPECT_EQ(UartBufferLevel(1, 'I'), 256);
    EXPECT_EQ(Status(1) & (InEmpty | InFull | InOverflow), InEmpty);
    // A full buffer that dropped a character: the flush clears both marks.
    for (int i = 0; i < 257; ++i) BusStepReceive(1, 'f');
    // 256 characters fill the buffer and the 257th is dropped.
    ASSERT_EQ(Status(1) & (InFull | InOverflow), InFull | InOverflow);
    UartFlush(1, 'I');
    EXPECT_EQ(Status(1) & (InEmpty | InFull | InOverflow), InEmpty);
}

TEST_F(UartDriver, CarrierIsReadOnAnyPortInstalledOrNot) {
    EXPECT_EQ(UartCarrier(3), 0);
    // Port 3 is not installed; the carrier shows all the same. Ports 0 and 5 do not exist and
    // answer 0.
    BusStepLines(3, kLineDcd);
    EXPECT_EQ(UartCarrier(3), 1);
    EXPECT_EQ(UartCarrier(0), 0);
    EXPECT_EQ(UartCarrier(5), 0);
}

TEST_F(UartDriver, ReleaseGivesThePortBackAndLeavesDtrAndRtsRaised) {
    InterruptRoutine before = GetVector(0x0C);
    std::uint8_t mask = PicMaster().imr;
    PortOut(UartPortTable[0].Base + kUartIer, 0x00);
    UartPortTable[2].Irq = 4;
    ASSERT_TRUE(UartInstall(1, 256, 32));
    ASSERT_TRUE(UartInstall(3, 256, 32));  // shares the line
    // The second install on the line must not save UartService as the vector found, or the release
    // would put the driver's own routine back.
    EXPECT_EQ(SavedVector[4], before);
    UartRelease();
    EXPECT_EQ(GetVector(0x0C), before);
    EXPECT_EQ(PicMaster().imr, mask | 0x10);
    EXPECT_EQ(Reg(1, kUartIer), 0x00);
    EXPECT_EQ(Reg(1, kUartMcr) & 0x03, 0x03);
    BusStepReceive(1, 'z');  // nothing reaches the driver any more
    EXPECT_EQ(PicMaster().isr, 0);
}

// A BBS whose own routine had the line open keeps hearing it after the door:
// the IRQ's mask bit and OUT2 go back as found, DTR and RTS stay raised.
TEST_F(UartDriver, ReleaseLeavesTheMaskBitAndOut2AsFound) {
    struct Case { bool masked; std::uint8_t mcr; };
    const Case cases[] = {{true, 0x00}, {false, 0x0B}, {false, 0x08}, {true, 0x03}, {false, 0x00}, {true, 0x0B}};
    for (const Case& c : cases) {
        std::uint8_t imr = PicMaster().imr;
        // Sets up the line as a program before the door might have left it: masked or open, with
        // OUT2 up or down.
        PortOut(kPicMasterMask, static_cast<std::uint8_t>(c.masked ? imr | 0x10 : imr & ~0x10));
        PortOut(UartPortTable[0].Base + kUartMcr, c.mcr);
        std::uint8_t before = PicMaster().imr;
        Door();
        ASSERT_EQ(PicMaster().imr & 0x10, 0);
        ASSERT_EQ(Reg(1, kUartMcr) & kMcrOut2, kMcrOut2);
        UartRelease();
        EXPECT_EQ(PicMaster().imr, before) << c.masked << " " << int(c.mcr);
        // OUT2 comes back as found and DTR and RTS are raised in every case: 0x08 ends as 0x0B,
        // 0x00 as 0x03.
        EXPECT_EQ(Reg(1, kUartMcr) & 0x0F, (c.mcr & kMcrOut2) | 0x03) << c.masked << " " << int(c.mcr);
    }
}

TEST_F(UartDriver, ReleaseRaisesRtsThatInputFlowLowered) {
    Door();
    UartPorts[0].UartFlow.store(FlowRts);
    // The 255th unread character already lowers RTS. No read follows to raise it, so the release
    // must.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(BusStepReceive(1, 'r'));  // a door that never read them
    ASSERT_EQ(Reg(1, kUartMcr) & kMcrRts, 0);
    UartRelease();
    EXPECT_EQ(Reg(1, kUartMcr) & 0x03, 0x03);
}

TEST_F(UartDriver, WaitSentLastsUntilTheTransmitterIsEmpty) {
    Door();
    UartTryWrite(1, 'x');
    CpuDeliver();  // 'x' is in the transmitter, the queue empty, the interrupt off
    // The buffer is already marked empty here, so a wait that looked at this mark alone would
    // return while 'x' is still in the transmitter.
    ASSERT_TRUE(Status(1) & OutEmpty);
    ASSERT_FALSE(Reg(1, kUartIer) & kIerTransmit);
    std::atomic<bool> done{false};
    std::thread drain([&] {
        UartWaitSent(1);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());  // a port given back now would cut 'x' off
    std::uint8_t b;
    ASSERT_TRUE(BusStepTransmit(1, &b));
    drain.join();
    EXPECT_EQ(b, 'x');
}

TEST_F(UartDriver, AWaitEndsWhenTheCarrierGoes) {
    Door();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        EXPECT_EQ(UartRead(1), 0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done.load());
    // Dropping every line takes DCD away. With no character received, that is what ends the read,
    // and it returns 0.
    BusStepLines(1, 0);
    reader.join();
    EXPECT_TRUE(done.load());
}

}  // namespace
