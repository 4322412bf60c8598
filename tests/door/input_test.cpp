#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "comm/comm.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/door_clock.h"
#include "door/line_input.h"
#include "door/output.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/host/memory_endpoint.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/dos_services.h"
#include "platform/pc/fossil_driver.h"
#include "support/door_world.h"
#include "support/stepped_caller.h"

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld();
        DoorState.StartHour = 10;
        DoorState.MinutesLeft = 60;
        DoorState.Node = 1;
        TextAssign(DoorState.DoorName, "Sample Door");
    }
};

TEST_F(Input, SysopKeysAreServedAndNeverReturned) {
    PressExtended(0x3B);  // F1: help text
    PressExtended(0x41);  // F7
    PressExtended(0x41);  // F7
    PressExtended(0x42);  // F8
    PressExtended(0x48);  // cursor up: only a redraw
    TypeKeys("k");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(DoorState.StatusMode, 1);
    EXPECT_EQ(DoorState.TimeAdjust, 5);
    EXPECT_EQ(ScreenRow(25).substr(0, 9), " F2=Chat ");
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "64:60");

    PressExtended(0x3B);  // F1 again: the caller line
    TypeKeys("z");
    EXPECT_EQ(GetKey(), 'z');
    EXPECT_EQ(DoorState.StatusMode, 0);
    EXPECT_EQ(ScreenRow(25).substr(32, 11), "Sample Door");
    EXPECT_FALSE(DoorState.RemoteKey);
}

// A key GetKey returned, reported by a child that ends with code 3, so that
// an exit the wait should not have taken (code 0) cannot pass for success.
void ReportKeyAndEnd(std::uint8_t key) {
    std::fprintf(stderr, "key %d\n", key);
    std::_Exit(3);
}

TEST_F(Input, EveryWaitTakesAFreshStartAfterASysopKey) {
    // F8 takes five minutes between two waits: measured from the first
    // wait's start that would look like five idle minutes.
    EXPECT_EXIT(
        {
            PressExtended(0x42);
            PressExtended(0x42);
            TypeKeys("k");
            ReportKeyAndEnd(GetKey());
        },
        ::testing::ExitedWithCode(3), ::testing::HasSubstr("key 107\n"));
}

TEST_F(Input, TimeAdjustmentStopsAtTheEndsOfItsField) {
    // F7 held at the top keeps the caller on; F8 held at the bottom must not
    // wrap round into hours of extra time.
    DoorState.TimeAdjust = 32765;
    PressExtended(0x41);
    PressExtended(0x41);
    TypeKeys("k");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(DoorState.TimeAdjust, 32767);
    EXPECT_EXIT(
        {
            DoorState.TimeAdjust = -32766;
            PressExtended(0x42);
            TypeKeys("k");
            ReportKeyAndEnd(GetKey());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Input, OtherExtendedKeysOnlyRedrawTheStatusLine) {
    for (int scan : {0x3E, 0x3F, 0x40, 0x43, 0x47, 0x48, 0x4B, 0x4D, 0x50, 0x52, 0x53}) {
        ResetDoorWorld();
        DoorState.StartHour = 10;
        DoorState.MinutesLeft = 60;
        TextAssign(DoorState.UserFirstName, "Orlo");
        ConsoleGoto(1, 25);
        ConsoleWrite("stale");
        ConsoleGoto(1, 1);
        PressExtended(scan);
        TypeKeys("k");
        EXPECT_EQ(GetKey(), 'k') << scan;
        EXPECT_EQ(ScreenRow(25).substr(0, 5), "Orlo ") << scan;
        EXPECT_EQ(ScreenRow(25).substr(73, 5), "59:60") << scan;
        EXPECT_EQ(DoorState.StatusMode, 0) << scan;
        EXPECT_EQ(DoorState.TimeAdjust, 0) << scan;
    }
}

TEST_F(Input, F10EjectsTheCallerWithExitZero) {
    // Two empty lines, then the message in bright white on black where ANSI
    // sets colours; half a second before the end.
    struct Case {
        std::uint8_t mode;
        const char* shown;
    };
    for (Case c : {Case{kAnsiGraphics, "row 3 [The SYSOP has terminated this Door!] attr 0F\n"},
                   Case{kAsciiGraphics, "row 3 [The SYSOP has terminated this Door!] attr 07\n"}}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(
            {
                DoorState.GraphicsMode = c.mode;
                Print("Prompt");
                ReportScreenAtExit();
                PressExtended(0x44);
                GetKey();
            },
            ::testing::ExitedWithCode(0),
            ::testing::HasSubstr(std::string("row 1 [Prompt] attr 07\n") + c.shown + "cursor 1,4\n"));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

// The door clock's reading as a wait began, for the child's report at its
// exit of how many whole minutes the wait lost.
std::int32_t gMinutesAtWait = 0;
void ReportMinutesLost() { std::fprintf(stderr, "minutes lost %d\n", gMinutesAtWait - MinutesRemaining()); }

TEST_F(Input, IdleLimitEndsTheWaitAfterFourClockMinutes) {
    // A wait that has lost 3 minutes still waits; the 4th ends it.
    ClockRelease();
    EXPECT_EXIT(
        {
            Print("Prompt");
            ReportScreenAtExit();
            std::atexit(ReportMinutesLost);
            ClockSetRate(120.0);  // a clock minute in 500 ms: room for a loaded machine
            gMinutesAtWait = MinutesRemaining();
            GetKey();
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("minutes lost 4\n"),
                         ::testing::HasSubstr("row 1 [Prompt] attr 07\nrow 2 [User KeyBoard Input Time Exceeded] attr 07\n"
                                              "cursor 1,4\n")));
}

TEST_F(Input, TimeLimitEndsTheWaitForAKey) {
    // A caller with one minute who never types: once that minute and one
    // further whole minute have passed, the door ends with the time limit's
    // words, long before the idle limit.
    ClockRelease();
    EXPECT_EXIT(
        {
            DoorState.MinutesLeft = 1;
            Print("Prompt");
            ReportScreenAtExit();
            std::atexit(ReportMinutesLost);
            ClockSetRate(120.0);
            ClockTime now = ClockNow();
            DoorState.StartHour = now.hour;
            DoorState.StartMinute = now.minute;
            DoorState.StartSecond = now.second;
            gMinutesAtWait = MinutesRemaining();
            UpdateStatusLine();
            GetKey();
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("minutes lost 2\n"),
                         ::testing::HasSubstr("(*** Time limit exceeded")));
}

TEST_F(Input, CountdownIsRedrawnOnlyWhenItsTextChanges) {
    UpdateStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "59:60");
    ConsoleSetWindow(1, 1, 80, 25);
    ConsoleGoto(74, 25);
    ConsoleWrite("stale");
    ConsoleSetWindow(1, 1, 80, 24);
    UpdateStatusLineWhenDue();
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "stale") << "the same second draws nothing";
    ClockStep(100);  // one second
    UpdateStatusLineWhenDue();
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "59:59");
}

TEST_F(Input, LocalKeysAtTheirEndWithNoCallerEndTheDoorAsAHangUp) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    TerminalReadInputFrom(fds[0]);
    // With a caller (on COM1, through the FOSSIL driver, the carrier up) the
    // door goes on: its keys may still come.
    SteppedCallerOn();
    EXPECT_FALSE(KeyWaiting());
    EXPECT_FALSE(KeyWaiting());
    DoorState.LocalMode = true;
    EndpointsClose();
    EXPECT_EXIT(
        {
            Print("Prompt");
            ReportScreenAtExit();
            GetKey();
        },
        ::testing::ExitedWithCode(0),
        ::testing::HasSubstr("row 1 [Prompt] attr 07\nrow 3 [User Has Dropped Carrier - Returning to BBS] attr 07\n"));
    TerminalReadInputFrom(-1);
    close(fds[0]);
}

TEST_F(Input, NoIdleLimitWhileChatting) {
    DoorState.ChatActive = true;
    ClockStep(10 * 60 * 100);  // ten minutes pass before the key
    TypeKeys("a");
    EXPECT_EQ(GetKey(), 'a');
}

struct LineCase {
    const char* name;
    std::string keys;
    std::string returned;
    std::string shown;  // start of row 1
};

TEST_F(Input, GetLineEditsOnBothScreens) {
    const std::vector<LineCase> cases = {
        {"backspace", "abc\b\bd\r", "ad", "ad  "},
        {"backspace first", "\bx\r", "x", "x "},
        {"escape clears", "hello\x1bx\r", "x", "x    "},
        {"ignored keys", "a~\t\x7f\xe9\x01" "b\r", "ab", "ab "},
        {"enter alone", "\r", "", "  "},
        {"the last kept key and the first refused", "}~ }\r", "} }", "} } "},
    };
    for (const auto& c : cases) {
        ResetDoorWorld();
        TypeKeys(c.keys);
        String line = GetLine();
        EXPECT_EQ(std::string(line.chars, line.length), c.returned) << c.name;
        EXPECT_EQ(ScreenRow(1).substr(0, c.shown.size()), c.shown) << c.name;
        EXPECT_EQ(gConsole.row, 2) << c.name;  // Enter echoed as CR LF
    }
}

TEST_F(Input, EscapeErasesWithOneWritePerCharacter) {
    // Each write through the output path gives up one time slice; so does
    // every key read, the same number for every key. Escape after five
    // characters costs its key and five erasing writes.
    auto releasesFor = [](const std::string& keys) {
        ResetDoorWorld();
        DoorState.StartHour = 10;
        DoorState.MinutesLeft = 60;
        TypeKeys(keys);
        GetLine();
        return DosReleases().dosIdle;
    };
    long typed = releasesFor("hello\r");
    long perKey = releasesFor("hellox\r") - typed - 1;
    EXPECT_EQ(releasesFor("hello\x1b\r") - typed, perKey + 5);
    EXPECT_EQ(releasesFor("\x1b\r") - releasesFor("\r"), perKey);  // nothing to erase, nothing written
}

TEST_F(Input, GetLineKeeps255AndStillEchoesMore) {
    TypeKeys(std::string(260, 'q') + "\r");
    String line = GetLine();
    EXPECT_EQ(line.length, 255);
    EXPECT_EQ(ScreenRow(4).substr(0, 20), std::string(20, 'q'));  // 260 echoed: rows 1-3 and 20 on row 4
    EXPECT_EQ(ScreenRow(4)[20], ' ');
}

TEST_F(Input, GetNumberTakesTheSharedNumberFormsAndTheBound) {
    struct Case {
        const char* typed;
        std::int32_t value;
    };
    for (Case c : {Case{"42", 42}, Case{"500", 300}, Case{" 7", 7}, Case{"7 ", -1}, Case{"-20", -20},
                   Case{"$1F", 31}, Case{"12abc", -1}, Case{"", -1}, Case{"301", 300}, Case{"0", 0}}) {
        TypeKeys(std::string(c.typed) + "\r");
        EXPECT_EQ(GetNumber(300), c.value) << c.typed;
    }
}

}  // namespace
