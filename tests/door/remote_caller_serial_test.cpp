// The door with a caller on COM1 or COM2 over a memory endpoint: the port
// opened at start-up, output to both sides, keys from both sides, and the
// carrier-lost exit wherever the carrier is tested.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config_fixture.h"
#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "door/startup.h"
#include "comm/comm.h"
#include "comm/uart_driver.h"
#include "door/door_end.h"
#include "platform/host/console_host.h"
#include "platform/host/endpoint.h"
#include "platform/keys.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"
#include "support/caller_line.h"
#include "support/door_world.h"
#include "support/pc_power.h"
#include "support/screen_cells.h"

namespace {

using namespace config_test;

constexpr const char* kDroppedCarrier = " [User Has Dropped Carrier - Returning to BBS] attr 07\n";

void Push(int port, const std::string& bytes) {
    MemoryEndpointPush(port, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// What the caller got, waiting up to five seconds for 'atLeast' bytes (the bus
// thread moves them).
std::string Take(int port, std::size_t atLeast = 0) {
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < atLeast && std::chrono::steady_clock::now() < until) {
        std::uint8_t buf[4096];
        int n = MemoryEndpointTake(port, buf, sizeof buf);
        if (n > 0) out.append(reinterpret_cast<char*>(buf), n);
        else std::this_thread::yield();
    }
    std::uint8_t buf[4096];
    int n;
    while ((n = MemoryEndpointTake(port, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), n);
    return out;
}

// True once a thread of this process other than the caller's sleeps in
// poll, as the bus thread does on a quiet line; false after five seconds.
bool BusThreadAsleep() {
    const std::string self = std::to_string(syscall(SYS_gettid));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == self) continue;
            long call = -1;
            std::ifstream(task.path() / "syscall") >> call;
            if (call == SYS_poll || call == SYS_ppoll) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Each interrupt 14h call as "AX DX" in hex.
std::vector<std::string> FossilCalls() {
    std::vector<std::string> out;
    for (int i = 0; i < FossilDriverLogCount(); ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X %04X", FossilDriverLogEntry(i).ax, FossilDriverLogEntry(i).dx);
        out.push_back(text);
    }
    return out;
}

// The command line that picks each driver.
struct Driver {
    const char* name;
    std::vector<std::string> args;
};
const Driver kDrivers[] = {{"uart", {}}, {"fossil", {"/F"}}};

class RemoteCaller : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        PowerOn();
        CopySource("examples/DROP.INI");
    }
    // A fresh PC with the bus thread serving a memory caller on COM1 and COM2.
    static void PowerOn() {
        PowerOff();
        for (int port = 1; port <= 2; ++port) MemoryEndpointAttach(port);
        BusStart();
    }
    static void PowerOff() { PcPowerOff(); }

    // The start-up with a caller on 'comPort' through the FOSSIL driver.
    void StartWithCaller(int comPort = 1, const char* graphics = "GR", std::vector<std::string> args = {"/F"}) {
        WriteFile("DOOR.SYS", DoorSysText(comPort, 28800, 38400, graphics));
        SetArgs(args);
        DoorStartSequence();
    }
};

TEST_F(RemoteCaller, StartUpOpensThePortSetsTheSpeedAndTestsTheCarrier) {
    struct Case {
        int comPort;
        int connect, locked;
        std::vector<std::string> calls;
        std::int32_t speed;
    };
    // Activate, the locked speed (none: the slowest code), both purges, the
    // locked or else the connect speed, the carrier.
    const Case cases[] = {
        {1, 28800, 38400, {"0400 0000", "0023 0000", "0900 0000", "0A00 0000", "0023 0000", "0300 0000"}, 38400},
        {2, 9600, 0, {"0400 0001", "00A3 0001", "0900 0001", "0A00 0001", "00E3 0001", "0300 0001"}, 9600},
    };
    for (const Case& c : cases) {
        Fresh();
        CopySource("examples/DROP.INI");
        PowerOn();
        WriteFile("DOOR.SYS", DoorSysText(c.comPort, c.connect, c.locked, "GR"));
        SetArgs({"/F"});
        DoorStartSequence();
        EXPECT_EQ(FossilCalls(), c.calls);
        // The bus thread hands the speed and DTR/RTS on.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((MemoryEndpointSpeed(c.comPort) != c.speed || MemoryEndpointControl(c.comPort) == 0) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        EXPECT_EQ(MemoryEndpointSpeed(c.comPort), c.speed);
        EXPECT_EQ(MemoryEndpointControl(c.comPort), kControlDtr | kControlRts);
        EXPECT_FALSE(DoorState.LocalMode);
        EXPECT_TRUE(DoorState.UseFossil);
    }
}

TEST_F(RemoteCaller, ANewSpeedReachesAQuietLineAtOnce) {
    for (const Driver& d : kDrivers) {
        PowerOn();
        StartWithCaller(1, "GR", d.args);
        // The bus thread gone to sleep on the quiet line: only a wake reaches it.
        ASSERT_TRUE(BusThreadAsleep()) << d.name;
        CommSetBaud(57600);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (MemoryEndpointSpeed(1) != 57600 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        EXPECT_EQ(MemoryEndpointSpeed(1), 57600) << d.name;
    }
}

TEST_F(RemoteCaller, LocalRunsTouchNoPort) {
    WriteFile("DOOR.SYS", DoorSysText(1, 28800, 38400, "GR"));
    SetArgs({"/F", "/L"});
    DoorStartSequence();
    Print("Hello");
    EXPECT_EQ(FossilDriverLogCount(), 0);
    EXPECT_EQ(Take(1), "");
}

TEST_F(RemoteCaller, TheCallerGetsWhatTheScreenShows) {
    StartWithCaller();
    Take(1);
    SetForeground(12);
    PrintLn("Zentrel/3 Test Door");
    Print("");
    const std::string expected = "\x1B[;1;31mZentrel/3 Test Door\n\r";
    EXPECT_EQ(Take(1, expected.size()), expected);
    EXPECT_EQ(TrimRight(ScreenRow(1)), "Zentrel/3 Test Door");
}

TEST_F(RemoteCaller, KeysFromBothSidesTheLocalOneFirst) {
    for (const Driver& d : kDrivers) {
        Fresh();
        CopySource("examples/DROP.INI");
        PowerOn();
        StartWithCaller(1, "GR", d.args);
        Push(1, std::string("r\0s", 3));
        // The line delivers the caller's keys before the local one is typed.
        while (MemoryEndpointPending(1) > 0 || CommCharReady() == 0) std::this_thread::yield();
        TypeKeys("l");
        EXPECT_TRUE(KeyWaiting()) << d.name;
        EXPECT_FALSE(DoorState.RemoteKey) << d.name;
        EXPECT_EQ(GetKey(), 'l') << d.name;
        EXPECT_EQ(GetKey(), 'r') << d.name;
        EXPECT_TRUE(DoorState.RemoteKey) << d.name;
        // The caller's 0 is dropped.
        EXPECT_EQ(GetKey(), 's') << d.name;
        EXPECT_FALSE(KeyWaiting()) << d.name;
    }
}

TEST_F(RemoteCaller, CarrierLostWhereverItIsTested) {
    struct Case {
        const char* name;
        int lostAt;  // 0 before the start-up, 1 before an output, 2 at a key wait
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"caller gone before the start, fossil", 0, {"/F"}},
        {"caller gone before the start, uart", 0, {}},
        {"a port the driver does not have, fossil", -1, {"/F", "/C5"}},
        {"a port the driver does not have, uart", -1, {"/C5"}},
        {"an IRQ line the driver cannot serve", -1, {"/I16"}},
        {"carrier gone before an output, fossil", 1, {"/F"}},
        {"carrier gone before an output, uart", 1, {}},
        {"carrier gone at a key wait, fossil", 2, {"/F"}},
        {"carrier gone at a key wait, uart", 2, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                WriteFile("DOOR.SYS", DoorSysText(1, 28800, 38400, "GR"));
                SetArgs(c.args);
                if (c.lostAt == 0) {
                    MemoryEndpointSetLines(1, 0);
                    while (UartCarrier(1) == 1) std::this_thread::yield();  // the bus has handed it on
                }
                ReportScreenAtExit();
                DoorStartSequence();
                if (c.lostAt == 1) {
                    MemoryEndpointSetLines(1, kLineCts | kLineDsr);
                    while (CommCarrier() == 1) std::this_thread::yield();
                    Print("never shown");
                }
                if (c.lostAt == 2) {
                    Print("Prompt: ");
                    MemoryEndpointSetLines(1, kLineCts | kLineDsr);
                    GetKey();
                }
                std::fprintf(stderr, "the door went on\n");
            },
            ::testing::ExitedWithCode(0),
            ::testing::AllOf(::testing::HasSubstr(kDroppedCarrier), ::testing::Not(::testing::HasSubstr("never")),
                             ::testing::Not(::testing::HasSubstr("went on"))))
            << c.name;
    }
}

// A port that never interrupts is said once and ends as a hang-up does; a
// caller who stops reading holds the output until the sysop's F10 ejects.
TEST_F(RemoteCaller, ALineThatCannotCarryTheOutputEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool held;  // the caller reads nothing; F10 is pressed
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"deaf uart", {"/I5"}, false,
         {kDroppedCarrier, "COM1 hears no interrupt on IRQ 5", "wired to IRQ 4 but the door's driver listens on IRQ 5"}},
        {"held uart, F10", {}, true, {kEjectWords}},
        {"held fossil, F10", {"/F"}, true, {kEjectWords}},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                WriteFile("DOOR.SYS", DoorSysText(1, 28800, 38400, "GR"));
                SetArgs(c.args);
                ReportScreenAtExit();
                DoorStartSequence();
                if (c.held) {
                    MemoryEndpointSetCapacity(1, 64 * 1024, 1);
                    ConsoleKeyPushExtended(kF10);
                }
                std::string text(250, 'o');
                for (int i = 0; i < 40; ++i) Print(MakeText(text.c_str()));
                std::fprintf(stderr, "the door went on\n");
            },
            ::testing::ExitedWithCode(0),
            ::testing::AllOf(::testing::HasSubstr(c.said.front()), ::testing::HasSubstr(c.said[c.said.size() / 2]),
                             ::testing::HasSubstr(c.said.back()), ::testing::Not(::testing::HasSubstr("went on"))))
            << c.name;
    }
}

}  // namespace
