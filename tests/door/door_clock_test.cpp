/*
 * Checks elapsed-time arithmetic and the status line drawn on row 25. The fixture pins the clock
 * and fills in the shared DoorState; each status test then changes some of those fields, calls
 * UpdateStatusLine and reads the result back from the console by row and attribute. Where the time
 * limit ends the door, the call runs in a death test, so the exit happens in a child process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/door_clock.h"
#include "door/door_state.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "support/door_world.h"

namespace {

TEST(ElapsedTime, CountsAcrossMidnightAndInWholeUnits) {
    struct Case {
        int h, m, s, sh, sm, ss;
        Elapsed want;
    };
    // Each case gives the present time, then the start time. A present time earlier than the start
    // counts as the next day: 0:00:10 against 23:59:30 gives 40 seconds, and one second short of
    // the start gives 23:59:59, not a negative value.
    for (Case c : {Case{0, 0, 10, 23, 59, 30, {0, 0, 40}}, Case{11, 0, 0, 10, 0, 0, {1, 0, 0}},
                   Case{10, 5, 52, 10, 0, 0, {0, 5, 52}}, Case{12, 34, 56, 10, 0, 0, {2, 34, 56}},
                   Case{10, 0, 0, 10, 0, 0, {0, 0, 0}}, Case{9, 59, 59, 10, 0, 0, {23, 59, 59}}}) {
        Elapsed e = ElapsedTime(c.h, c.m, c.s, c.sh, c.sm, c.ss);
        EXPECT_EQ(e.hours, c.want.hours);
        EXPECT_EQ(e.minutes, c.want.minutes);
        EXPECT_EQ(e.seconds, c.want.seconds);
    }
}

class StatusLine : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld(ClockTime{10, 0, 0, 0});
        // Matches the fixed clock's hour, so a test starts with no time elapsed.
        DoorState.StartHour = 10;
        DoorState.MinutesLeft = 60;
        TextAssign(DoorState.DoorName, "Sample Door");
        TextAssign(DoorState.UserFirstName, "Orlo");
        TextAssign(DoorState.UserLastName, "User");
        DoorState.Node = 1;
    }
};

TEST_F(StatusLine, CentresTheDoorNameByTheNodePart) {
    UpdateStatusLine();
    std::string row = ScreenRow(25);
    EXPECT_EQ(row.substr(0, 10), "Orlo User ");
    EXPECT_EQ(row.substr(32, 23), "Sample Door Node: 1 (0)");  // columns 33 to 55
    EXPECT_EQ(row[31], ' ');
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(c, 25), 0x1F) << c;

    DoorState.Node = 2;
    DoorState.BaudRate = 2400;
    UpdateStatusLine();
    // The node part is three characters longer here, which moves the start of the label one column
    // left, from 33 to 32.
    EXPECT_EQ(ScreenRow(25).substr(31, 26), "Sample Door Node: 2 (2400)");
}

TEST_F(StatusLine, CountdownNeverShowsZeroSeconds) {
    struct Case {
        long hundredthsElapsed;
        const char* shown;
    };
    // A minute is borrowed up front and shown as 60 seconds. After 35200 hundredths, 5:52 has
    // passed: 60 - 1 - 5 gives 54 minutes and 60 - 52 gives 08 seconds.
    for (Case c : {Case{0, "59:60"}, Case{100, "59:59"}, Case{5900, "59:01"}, Case{6000, "58:60"},
                   Case{35200, "54:08"}}) {
        // Back to the start time, so that the steps of earlier cases don't add up.
        ClockFix(ClockTime{10, 0, 0, 0});
        ClockStep(c.hundredthsElapsed);
        UpdateStatusLine();
        EXPECT_EQ(ScreenRow(25).substr(73), std::string(c.shown) + std::string(7 - std::string(c.shown).size(), ' '))
            << c.hundredthsElapsed;
    }
}

TEST_F(StatusLine, LeavesTheDoorWindowAndCursorAndColours) {
    ConsoleGoto(7, 3);
    DoorState.CurrentFore = 12;
    UpdateStatusLine();
    EXPECT_EQ(gConsole.top, 1);
    EXPECT_EQ(gConsole.bottom, 24);
    EXPECT_EQ(ConsoleColumn(), 7);
    EXPECT_EQ(ConsoleRow(), 3);
    EXPECT_EQ(gConsole.fore, 12);
    EXPECT_EQ(gConsole.back, 0);
}

TEST_F(StatusLine, HelpTextInSysopMode) {
    DoorState.StatusMode = 1;
    UpdateStatusLine();
    // The space after each \xb3 also ends the hex escape; a following F would otherwise be read as
    // another digit of it.
    std::string help = " F2=Chat \xb3 F3=Chat Window \xb3 F7=+5Min \xb3 F8=-5Min \xb3 F10=Eject\xb3";
    ASSERT_EQ(help.size(), 60u);
    EXPECT_EQ(ScreenRow(25).substr(0, 60), help);
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "59:60");
}

TEST_F(StatusLine, LongNameIsOverwrittenAndHugeFiguresStayOnRow25) {
    TextAssign(DoorState.UserFirstName, "Abcdefghijklmnopqrstuvwxyzabcd");
    TextAssign(DoorState.UserLastName, "Zyxwvutsrqponmlkjihgfedcbazyxw");
    DoorState.TimeAdjust = 30000;
    DoorState.MinutesLeft = 65000;
    ScreenRow(1);
    UpdateStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(0, 31), "Abcdefghijklmnopqrstuvwxyzabcd ");
    // The full name fills columns 1 to 61 and the label covers 33 to 55, leaving the Z before it
    // and six letters after it.
    EXPECT_EQ(ScreenRow(25).substr(31, 31), "ZSample Door Node: 1 (0)bazyxw ");  // the rest of the name stays
    // 65000 + 30000 - 1 minutes, more than 16 bits hold. With its seconds the figure is eight
    // characters, one too many for columns 74 to 80.
    EXPECT_EQ(ScreenRow(25).substr(73, 6), "94999:");
    EXPECT_EQ(ScreenRow(24), std::string(80, ' '));  // nothing scrolled
}

TEST_F(StatusLine, TimeLimitEndsTheDoorOnlyBelowTheFloor) {
    // Brings the remaining time to exactly 0, which doesn't yet end the door; the -65 below leaves
    // -5, which does.
    DoorState.TimeAdjust = -60;  // twelve presses of F8
    UpdateStatusLine();
    EXPECT_EQ(MinutesRemaining(), 0);
    EXPECT_EQ(ScreenRow(25).substr(73, 5), "-1:60");
    DoorState.TimeAdjust = -65;
    // The message goes where the caller line left the cursor (column 56 of
    // row 25, the whole screen the window), so it wraps and scrolls twice,
    // and the empty line scrolls once more.
    EXPECT_EXIT(
        {
            ReportScreenAtExit();
            UpdateStatusLine();
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("row 22 [Orlo User                       Sample Door Node: 1 (0)"
                                                            "(*** Time limit exceeded] attr 1F\n"
                                                            "row 23 [***)] attr 1F\ncursor 1,25\n"));
}

}  // namespace
