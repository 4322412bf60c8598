// The comm layer over the kit's UART driver, the emulated PC stepped by
// hand: the opening steps, the speed, the receive test and the carrier.
#include <string>

#include "comm/comm.h"
#include "comm/serial_world.h"
#include "door/door_state.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/uart8250.h"
#include "platform/ports.h"

namespace {

constexpr std::uint8_t kCarrier = kLineDcd | kLineCts | kLineDsr;

std::uint16_t Divisor(std::uint8_t port) {
    std::uint16_t base = UartPortTable[port - 1].Base;
    std::uint8_t was = PortIn(static_cast<std::uint16_t>(base + kUartLcr));
    PortOut(static_cast<std::uint16_t>(base + kUartLcr), was | kLcrDlab);
    std::uint16_t d = static_cast<std::uint16_t>(PortIn(static_cast<std::uint16_t>(base + kUartDll)) |
                                                 PortIn(static_cast<std::uint16_t>(base + kUartDlm)) << 8);
    PortOut(static_cast<std::uint16_t>(base + kUartLcr), was);
    return d;
}

class CommLayer : public SerialWorld {
protected:
    void SetUp() override {
        SerialWorld::SetUp();
        for (int i = 0; i < UartPortCount; ++i) saved_[i] = UartPortTable[i];
    }
    // The port table outlives the driver's start-up: the IRQ lines an open
    // replaced go back for the next test.
    void TearDown() override {
        SerialWorld::TearDown();
        for (int i = 0; i < UartPortCount; ++i) UartPortTable[i] = saved_[i];
    }
    UartPortEntry saved_[UartPortCount];
    void Open(std::uint8_t port, std::int16_t irq = 0) {
        DoorState.ComPort = port;
        DoorState.Irq = irq;
        CommOpen();
    }
};

TEST_F(CommLayer, StartUpClearsThePortAndTheSwitches) {
    DoorState.ComPort = 3;
    DoorState.LocalMode = true;
    DoorState.UseFossil = true;
    CommStartup();
    EXPECT_EQ(DoorState.ComPort, 0);
    EXPECT_FALSE(DoorState.LocalMode);
    EXPECT_FALSE(DoorState.UseFossil);
}

TEST_F(CommLayer, OpenInstallsThePortOnItsIrqOrTheOneGiven) {
    struct Case {
        std::uint8_t port;
        std::int16_t irq;
        std::uint8_t line;
    };
    for (Case c : {Case{2, 0, 3}, Case{2, -4, 3}, Case{2, 5, 5}, Case{1, 0, 4}, Case{1, 0x107, 7}}) {
        Fresh();
        for (int i = 0; i < UartPortCount; ++i) UartPortTable[i] = saved_[i];
        Open(c.port, c.irq);
        EXPECT_TRUE(UartPorts[c.port - 1].Installed.load()) << int(c.port) << " " << c.irq;
        EXPECT_EQ(UartPortTable[c.port - 1].Irq, c.line) << int(c.port) << " " << c.irq;
        EXPECT_EQ(GetVector(static_cast<std::uint8_t>(0x08 + c.line)), &UartService) << c.irq;
        // With no locked speed the open leaves the slowest speed the driver has.
        EXPECT_EQ(Divisor(c.port), 384);
        UartRelease();
    }
}

TEST_F(CommLayer, SpeedCharactersAndCarrier) {
    Open(1);
    BusStepLines(1, kCarrier);
    EXPECT_EQ(CommCarrier(), 1);
    CommSetBaud(0);
    EXPECT_EQ(CommCharReady(), 0);
    ASSERT_TRUE(BusStepReceive(1, 'x'));
    EXPECT_EQ(CommCharReady(), 1);
    EXPECT_EQ(CommReadChar(), 'x');
    EXPECT_EQ(CommCharReady(), 0);
    // A full input buffer still counts as characters waiting.
    for (int i = 0; i < CommInBufferSize; ++i) BusStepReceive(1, static_cast<std::uint8_t>(i));
    EXPECT_EQ(UartBufferLevel(1, 'I'), 0);
    EXPECT_EQ(CommCharReady(), 1);
    EXPECT_EQ(CommReadChar(), 0);

    // Nothing to send for an empty text; a text goes out whole.
    std::uint8_t b;
    CommSend(String());
    CpuDeliver();
    EXPECT_FALSE(BusStepTransmit(1, &b));
    CommSend(MakeText("ok"));
    CpuDeliver();  // the transmit interrupt puts the first byte in the transmitter
    std::string sent;
    while (BusStepTransmit(1, &b)) sent += static_cast<char>(b);
    EXPECT_EQ(sent, "ok");

    BusStepLines(1, kLineCts);
    EXPECT_EQ(CommCarrier(), 0);
}

TEST_F(CommLayer, SetBaudProgramsTheSpeed) {
    Open(1);
    for (std::int32_t speed : {38400, 0, 2400}) {
        CommSetBaud(speed);
        EXPECT_EQ(Divisor(1), speed == 0 ? 384 : 115200 / speed) << speed;
    }
}

TEST_F(CommLayer, APortTheDriverCannotServeHasNoCarrier) {
    struct Case {
        const char* name;
        std::uint8_t port;
        std::int16_t irq;
    };
    // A port above 4, and a port whose IRQ line no controller has: with its
    // line's carrier up the door would otherwise run deaf.
    for (Case c : {Case{"port 5", 5, 0}, Case{"irq 16", 1, 16}}) {
        Fresh();
        for (int i = 0; i < UartPortCount; ++i) UartPortTable[i] = saved_[i];
        CommStartup();
        Open(c.port, c.irq);
        BusStepLines(1, kCarrier);
        EXPECT_EQ(CommCarrier(), 0) << c.name;
        EXPECT_EQ(CommCharReady(), 0) << c.name;
        CommSend(MakeText("lost"));
        CommPurgeOutput();
        CommDrain();
    }
}

// What leaves the line unheard is said before the door runs into it, with
// the setting to change.
TEST_F(CommLayer, AMisconfiguredLineIsSaidWithTheSettingToSet) {
    struct Case {
        const char* name;
        bool endpoint;
        int wired;  // the UART's IRQ line
        std::int16_t irq;
        bool fossil;
        const char* said;  // nullptr: nothing
    };
    const Case cases[] = {
        {"no endpoint", false, 4, 0, false, "COM1 leads nowhere, so the caller's line has no carrier: set DOORKIT_COM1 "},
        {"no endpoint, FOSSIL", false, 4, 0, true, "set DOORKIT_COM1 "},
        {"other line", true, 5, 0, false, "wired to IRQ 5 but the door's driver listens on IRQ 4: set DOORKIT_COM1_IRQ=4"},
        {"2 against 9", true, 2, 9, false, "IRQ 2 and 9 are two lines here"},
        {"other line, FOSSIL", true, 5, 0, true, nullptr},
        {"as wired", true, 5, 5, false, nullptr},
    };
    for (const Case& c : cases) {
        Fresh();
        for (int i = 0; i < UartPortCount; ++i) UartPortTable[i] = saved_[i];
        CommStartup();
        if (c.endpoint) {
            ASSERT_NE(MemoryEndpointAttach(1), nullptr);
        }
        {
            PcHold hold;
            Uart8250SetIrq(0, c.wired);
        }
        DoorState.UseFossil = c.fossil;
        ::testing::internal::CaptureStderr();
        Open(1, c.irq);
        std::string said = ::testing::internal::GetCapturedStderr();
        if (c.said == nullptr) {
            EXPECT_EQ(said, "") << c.name;
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << c.name << ": one line";
        }
        DoorState.UseFossil = false;
    }
}

}  // namespace
