// The FOSSIL binding: the interrupt 14h calls it makes and how it reads the
// answers, against the emulated driver's record of calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/fossil_binding.h"
#include "platform/pc/fossil_driver.h"
#include "support/world_reset.h"

namespace {

class FossilBinding : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }

    // Each call as "AX CX DX" in hex.
    static std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (int i = 0; i < FossilDriverLogCount(); ++i) {
            const FossilCall& c = FossilDriverLogEntry(i);
            char text[32];
            std::snprintf(text, sizeof text, "%04X %04X %04X", c.ax, c.cx, c.dx);
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(FossilBinding, SpeedsBecomeTheCodeOrLineBits) {
    struct Case {
        std::int32_t speed;
        std::uint16_t ax;
    };
    // The table's speeds and ranges, and the nearest table speed (a tie going
    // up) for the rest.
    const Case cases[] = {
        {19200, 0x0003}, {2400, 0x00A3},  {4800, 0x00C3},    {9600, 0x00E3},      {38400, 0x0023},
        {57600, 0x0043}, {76800, 0x0063}, {115200, 0x0083},  {28800, 0x0023},     {33600, 0x0023},
        {19201, 0x0023}, {38401, 0x0043}, {0, 0x00A3},       {300, 0x00A3},       {1200, 0x00A3},
        {-9600, 0x00A3}, {3599, 0x00A3},  {3600, 0x00C3},    {7200, 0x00E3},      {14399, 0x00E3},
        {14400, 0x0003}, {230400, 0x0083}, {INT32_MAX, 0x0083}, {INT32_MIN, 0x00A3},
    };
    for (const Case& c : cases) {
        FossilDriverLogClear();
        FossilInit(0, c.speed, 0x03);
        ASSERT_EQ(FossilDriverLogCount(), 1) << c.speed;
        EXPECT_EQ(FossilDriverLogEntry(0).ax, c.ax) << c.speed;
    }
    // The line bits stay as given, the speed code keeps to bits 7 to 5.
    FossilDriverLogClear();
    FossilInit(1, 38400, 0x1A);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"003A 0000 0001"}));
}

TEST_F(FossilBinding, EachOperationIsItsCall) {
    FossilActivate(0);
    FossilCharReady(1);
    FossilCarrier(0);
    FossilPurgeOutput(1);
    FossilPurgeInput(0);
    EXPECT_EQ(FossilDetect(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"0400 0000 0000", "0300 0000 0001", "0300 0000 0000",
                                                 "0900 0000 0001", "0A00 0000 0000", "0400 0000 00FF"}));
}

TEST_F(FossilBinding, WriteBlockAsksForTheDriverFirst) {
    struct Case {
        bool resident;
        std::uint16_t signature;
        const char* text;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, 0x1954, "Hi!", {"0400 0000 00FF", "1900 0003 0001"}},
        {true, 0x1954, "", {"0400 0000 00FF", "1900 0000 0001"}},
        {true, 0x1955, "Hi!", {"0400 0000 00FF"}},
        {false, 0x1954, "Hi!", {"0400 0000 00FF"}},
    };
    for (const Case& c : cases) {
        FossilDriverStart();
        FossilDriverSetResident(c.resident);
        FossilDriverSetSignature(c.signature);
        FossilWriteBlock(1, MakeText(c.text));
        EXPECT_EQ(Calls(), c.calls) << c.text << " " << c.signature;
        if (c.calls.size() == 2) {
            const FossilCall& block = FossilDriverLogEntry(1);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.block), block.blockLength), c.text);
        }
    }
    EXPECT_EQ(FossilDetect(), 0);
}

TEST_F(FossilBinding, AnswersAreReadFromTheirBits) {
    // No endpoint on the port: the driver reports no modem lines and no data
    // (AL bit 3 only, AH room and empty), so every flag is 0; the answers
    // with lines present come from the driver's own tests over a line.
    EXPECT_EQ(FossilInit(0, 9600, 0x03), 0);
    EXPECT_EQ(FossilCharReady(0), 0);
    EXPECT_EQ(FossilCarrier(0), 0);
    FossilDriverSetResident(false);
    EXPECT_EQ(FossilDetect(), 0);
    EXPECT_EQ(FossilCarrier(0), 0);
}

}  // namespace
