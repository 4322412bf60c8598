// The emulated chips stepped by hand: the UART's interrupt sources and
// their clearing, the transmit kick, OUT2, MSR's deltas, loopback, the 16550A FIFOs,
// backpressure on the line, and the controllers' priorities and EOI.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"
#include "support/world_reset.h"

namespace {

constexpr int kCom1 = 0;

class Chips : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }
    static std::uint8_t In(int r) { return Uart8250Read(kCom1, r); }
    static void Out(int r, std::uint8_t v) { Uart8250Write(kCom1, r, v); }
    static void Arrive(std::uint8_t b) { Uart8250Receive(kCom1, &b, 1); }
    static std::uint8_t Leave() {
        std::uint8_t b = 0;
        Uart8250PeekSent(kCom1, &b, 1);
        Uart8250TakeSent(kCom1, 1);
        return b;
    }
};

TEST_F(Chips, InterruptSourcesComeInPriorityOrderAndClearAsTheChipDoes) {
    Out(kUartIer, 0x0F);
    EXPECT_EQ(In(kUartIir), 0x02);  // THR empty from power-on, shown once ...
    EXPECT_EQ(In(kUartIir), 0x01);  // ... and cleared by that read
    Uart8250SetLines(kCom1, 0x80);
    Arrive('a');
    Uart8250LineCondition(kCom1, 0x10);
    Out(kUartThr, 'x');
    Leave();  // THR empty again
    const std::uint8_t order[] = {0x06, 0x04, 0x02, 0x00, 0x01};
    const int clear[] = {kUartLsr, kUartRbr, kUartIir, kUartMsr, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(In(kUartIir), order[i]) << i;
        if (clear[i] >= 0 && clear[i] != kUartIir) In(clear[i]);
    }
}

TEST_F(Chips, EnablingTheTransmitInterruptWhileThrIsEmptyRaisesIt) {
    In(kUartIir);
    EXPECT_EQ(In(kUartIir), 0x01);
    Out(kUartIer, 0x02);
    EXPECT_EQ(In(kUartIir), 0x02);
    Out(kUartThr, 'y');
    Out(kUartIer, 0x00);
    Out(kUartIer, 0x02);  // THR full: no kick
    EXPECT_EQ(In(kUartIir), 0x01);
    EXPECT_EQ(Leave(), 'y');
    EXPECT_EQ(In(kUartIir), 0x02);
}

TEST_F(Chips, Out2GatesTheInterruptOntoTheBus) {
    Out(kUartIer, 0x01);
    Arrive('b');
    EXPECT_FALSE(Uart8250Interrupting(kCom1));
    EXPECT_EQ(PicMaster().irr, 0);
    Out(kUartMcr, 0x08);
    EXPECT_TRUE(Uart8250Interrupting(kCom1));
    EXPECT_EQ(PicMaster().irr, 0x10);
}

TEST_F(Chips, ModemLinesSetTheirDeltaBitsUntilMsrIsRead) {
    Uart8250SetLines(kCom1, 0xF0);
    EXPECT_EQ(In(kUartMsr), 0xFB);  // RI rose: no trailing-edge bit
    Uart8250SetLines(kCom1, 0x30);
    EXPECT_EQ(In(kUartMsr), 0x3C);
    EXPECT_EQ(In(kUartMsr), 0x30);
}

TEST_F(Chips, LoopbackTurnsTheChipOnItselfAndAwayFromTheLine) {
    Uart8250SetLines(kCom1, 0xB0);  // the outside holds CTS, DSR and DCD
    In(kUartMsr);
    Out(kUartIer, 0x01);
    Out(kUartMcr, 0x10 | 0x08 | 0x02);  // loop, OUT2, RTS
    EXPECT_EQ(In(kUartMsr), 0x92);  // CTS and DCD from RTS and OUT2; DSR fell
    EXPECT_EQ(Uart8250Control(kCom1), 0x10);  // the line sees no outputs
    Out(kUartThr, 'L');
    EXPECT_EQ(In(kUartLsr) & 0x61, 0x61);  // received at once, transmitter empty
    std::uint8_t b = 0;
    EXPECT_EQ(Uart8250PeekSent(kCom1, &b, 1), 0);  // nothing reached the line
    EXPECT_FALSE(Uart8250Interrupting(kCom1));  // the OUT2 pin is held inactive
    EXPECT_EQ(In(kUartRbr), 'L');
    Out(kUartMcr, 0x08 | 0x02);
    EXPECT_EQ(In(kUartMsr) & 0xF0, 0xB0);  // the outside's lines again
    Out(kUartThr, 'M');
    EXPECT_EQ(Leave(), 'M');
}

TEST_F(Chips, ABytePassesOnlyAfterThePreviousOneWasRead) {
    EXPECT_EQ(Uart8250ReceiveRoom(kCom1), 1);
    Arrive('1');
    EXPECT_EQ(Uart8250ReceiveRoom(kCom1), 0);
    EXPECT_EQ(In(kUartLsr) & 0x01, 0x01);
    EXPECT_EQ(In(kUartRbr), '1');
    EXPECT_EQ(Uart8250ReceiveRoom(kCom1), 1);
    Out(kUartThr, 'z');
    EXPECT_EQ(In(kUartLsr) & 0x60, 0x00);  // THR full until the line takes it
    Leave();
    EXPECT_EQ(In(kUartLsr) & 0x60, 0x60);
}

TEST_F(Chips, FifosAnswerAsA16550A) {
    EXPECT_EQ(In(kUartIir) & 0xC0, 0x00);
    Out(kUartFcr, 0xC7);  // FCR: on, both cleared, trigger 14
    EXPECT_EQ(In(kUartIir) & 0xC0, 0xC0);
    Out(kUartIer, 0x01);
    EXPECT_EQ(Uart8250ReceiveRoom(kCom1), 16);
    for (int i = 0; i < 3; ++i) Arrive(static_cast<std::uint8_t>('a' + i));
    EXPECT_EQ(In(kUartIir), 0xC1);  // below the trigger
    Uart8250CharacterTimeout(kCom1);
    EXPECT_EQ(In(kUartIir), 0xCC);
    for (int i = 3; i < 14; ++i) Arrive(static_cast<std::uint8_t>('a' + i));
    EXPECT_EQ(In(kUartIir), 0xC4);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(In(kUartRbr), 'a' + i);
    EXPECT_EQ(In(kUartIir), 0xC1);
    Out(kUartFcr, 0x00);
    EXPECT_EQ(In(kUartIir) & 0xC0, 0x00);
}

TEST_F(Chips, TheDivisorLatchSitsUnderLcrBit7) {
    Out(kUartLcr, 0x83);
    Out(kUartDll, 0x80);
    Out(kUartDlm, 0x01);
    Out(kUartLcr, 0x03);
    EXPECT_EQ(Uart8250Speed(kCom1), 300);
    EXPECT_EQ(In(kUartIer), 0x00);
}

TEST_F(Chips, ControllersDeliverByPriorityAndEndByEoi) {
    PicWrite(kPicMasterMask, 0x00);
    PicWrite(kPicSlaveMask, 0x00);
    PicDrive(4, 0, true);
    PicDrive(10, 1, true);
    PicDrive(1, 2, true);
    EXPECT_EQ(PicAcknowledge(), 0x09);   // line 1 first
    EXPECT_EQ(PicAcknowledge(), -1);     // nothing below it while it is in service
    PicWrite(kPicMasterCommand, kPicEoi);
    EXPECT_EQ(PicAcknowledge(), 0x72);   // then 8-15 through line 2
    PicWrite(kPicSlaveCommand, kPicEoi);
    PicWrite(kPicMasterCommand, kPicEoi);
    PicWrite(kPicMasterMask, 0x10);  // a masked line waits
    EXPECT_FALSE(PicPending());
    PicWrite(kPicMasterMask, 0x00);
    EXPECT_EQ(PicAcknowledge(), 0x0C);
    PicWrite(kPicMasterCommand, kPicReadIsr);
    EXPECT_EQ(PicRead(kPicMasterCommand), 0x10);  // OCW3: ISR
    PicWrite(kPicMasterCommand, kPicEoi);
    PicDrive(4, 0, true);                // a line that stays high raises no new request
    EXPECT_EQ(PicAcknowledge(), -1);
}

TEST_F(Chips, ANonSpecificEoiEndsTheNestedInterruptFirst) {
    PicWrite(kPicMasterMask, 0x00);
    PicDrive(4, 0, true);
    EXPECT_EQ(PicAcknowledge(), 0x0C);
    PicDrive(1, 1, true);                // a higher line interrupts line 4's routine
    EXPECT_EQ(PicAcknowledge(), 0x09);
    EXPECT_EQ(PicMaster().isr, 0x12);
    PicWrite(kPicMasterCommand, kPicEoi);  // the highest in service ends: line 1
    EXPECT_EQ(PicMaster().isr, 0x10);
    PicWrite(kPicMasterCommand, kPicEoi);
    EXPECT_EQ(PicMaster().isr, 0x00);
}

}  // namespace

// The processor's side, with its own locking.
TEST(Cpu, InterruptsWaitForTheFlagAndUntouchedVectorsAcknowledge) {
    PcReset();
    {
        std::lock_guard<std::mutex> hold(PcLock());
        PicWrite(kPicMasterMask, 0x00);
        PicDrive(3, 0, true);
    }
    DisableInterrupts();
    EXPECT_EQ(CpuDeliver(), 0);
    EnableInterrupts();
    EXPECT_EQ(CpuDeliver(), 1);  // the default routine ends it at the controller
    EXPECT_EQ(PicMaster().isr, 0);
    EXPECT_EQ(GetVector(0x0B), CpuDefaultRoutine);
    PcReset();
}
