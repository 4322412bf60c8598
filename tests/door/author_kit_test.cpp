// The author's kit beyond the first verbs: random numbers, layout, paging
// the door's own output, forms, and the door's own time and idle limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "base/helpers.h"
#include "door/door_clock.h"
#include "door/door_state.h"
#include "door/forms.h"
#include "door/key_input.h"
#include "door/layout.h"
#include "door/paging.h"
#include "door/random_numbers.h"
#include "door/door_end.h"
#include "platform/host/clock.h"
#include "platform/host/console_model.h"
#include "support/door_world.h"
#include "support/random_draws.h"

namespace {

// Each test starts from a reset door with an hour left on node 1; the time limits and the clock
// seed depend on these two values.
class AuthorKit : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld();
        DoorState.MinutesLeft = 60;
        DoorState.Node = 1;
    }
};

// The length is stored beside the characters, so the copy goes by it and does not look for a
// closing zero.
std::string Str(const String& t) { return std::string(t.chars, t.length); }
std::string Row(int row) { return TrimRight(ScreenRow(row)); }

TEST_F(AuthorKit, ASeedGivesItsOwnSequenceAndItIsPinned) {
    // The numbers a door stores (a game's deal, say) must not change with a
    // release: seed 1's first draws as they have always been.
    EXPECT_EQ(Str(RandomDrawLine(1)), Str(RandomDrawLine(1)));
    EXPECT_NE(Str(RandomDrawLine(1)), Str(RandomDrawLine(2)));
    // Seed 0 is drawn from in between, so the equal value afterwards shows that seeding restarts
    // the sequence and does not merely continue it.
    RandomSeed(1);
    std::uint32_t first = RandomNext();
    RandomSeed(0);
    EXPECT_NE(RandomNext(), first);
    RandomSeed(1);
    EXPECT_EQ(RandomNext(), first);
    // Literal numbers for one seed: a change to the generator or to how a seed is spread fails
    // here even if it stays consistent with itself.
    EXPECT_EQ(Str(RandomDrawLine(12345)), "2562149967 1588349168 569787913 4146431614 -1279429807");
}

// A range with its ends swapped, such as 5 to 2, always gives the low end. The fixed seed makes
// the 600 draws repeatable, so a value that fails to come up is a real change and not bad luck.
TEST_F(AuthorKit, DrawsStayInTheirRangeAndEveryValueComes) {
    const struct {
        std::int32_t low, high;
    } cases[] = {{1, 6}, {-3, 3}, {7, 7}, {5, 2}, {INT32_MIN, INT32_MIN + 1}, {INT32_MAX - 2, INT32_MAX}};
    RandomSeed(99);
    for (const auto& c : cases) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 600; ++i) {
            std::int32_t n = RandomBetween(c.low, c.high);
            ASSERT_GE(n, c.low);
            ASSERT_LE(n, c.high < c.low ? c.low : c.high);
            seen.insert(n);
        }
        // Counted in 64 bits so that the subtraction cannot overflow at the ends of the 32-bit
        // range. For -3 to 3 it gives 3 + 3 + 1 = 7 values.
        std::size_t values = c.high < c.low ? 1 : static_cast<std::size_t>(static_cast<std::int64_t>(c.high) - c.low + 1);
        EXPECT_EQ(seen.size(), values) << c.low << ".." << c.high;
    }
}

// The node number is part of the seed, so two nodes starting in the same hundredth draw
// differently, while the same node at the same moment repeats its draw.
TEST_F(AuthorKit, TheClockSeedDrawsApartForTwoNodesAtOneMoment) {
    DoorState.Node = 1;
    RandomSeedFromClock();
    std::uint32_t one = RandomNext();
    DoorState.Node = 2;
    RandomSeedFromClock();  // the clock is held: the same hundredth
    EXPECT_NE(RandomNext(), one);
    DoorState.Node = 1;
    RandomSeedFromClock();
    EXPECT_EQ(RandomNext(), one);
}

// A run is capped at 255 characters and a negative count gives an empty text. With an odd number
// of spare columns the extra blank goes to the right: "abc" in 6 has three to spare, one before
// and two after. On the 80-column screen "Hi" leaves 78, hence 39 blanks before it.
TEST_F(AuthorKit, RunsAndCentredTexts) {
    EXPECT_EQ(Str(RunOf('-', 5)), "-----");
    EXPECT_EQ(RunOf('x', 300).length, 255);
    EXPECT_EQ(RunOf(' ', -1).length, 0);
    EXPECT_EQ(Str(CenterText(MakeText("ab"), 6)), "  ab  ");
    EXPECT_EQ(Str(CenterText(MakeText("abc"), 6)), " abc  ");
    EXPECT_EQ(Str(CenterText(MakeText("too long"), 3)), "too long");
    PrintCentered(MakeText("Hi"));
    EXPECT_EQ(Row(1), std::string(39, ' ') + "Hi");
    EXPECT_EQ(gConsole.row, 2);
}

TEST_F(AuthorKit, ABoxInThePcsLineCharactersWithItsTitle) {
    DoorState.GraphicsMode = kAnsiGraphics;
    // The arguments are column, row, width and height, so this box covers rows 2 to 5. Its top is
    // two corners, two line characters and the title with a blank on either side: 4 + 8 = 12.
    DrawBox(3, 2, 12, 4, kBoxDouble, MakeText("Scores"));
    EXPECT_EQ(Cells(3, 2, 12), "\xC9\xCD Scores \xCD\xBB");
    EXPECT_EQ(Cells(3, 3, 12), "\xBA          \xBA");
    EXPECT_EQ(Cells(3, 5, 12), "\xC8" + std::string(10, '\xCD') + "\xBC");
    EXPECT_EQ(Row(1), "");
    // Between the corners there are four cells, two of them the title's blanks, so the title is
    // cut to its first two characters, "A" and a space.
    DrawBox(1, 10, 6, 2, kBoxSingle, MakeText("A title too long"));
    EXPECT_EQ(Cells(1, 10, 6), "\xDA A  \xBF");
    EXPECT_EQ(Cells(1, 11, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(gConsole.column, 2);
    EXPECT_EQ(gConsole.row, 11);
    // Without ANSI the rows come one under another from the margin.
    ResetDoorWorld();
    DrawBox(4, 1, 3, 2, kBoxSingle, String());
    EXPECT_EQ(Row(1), "   \xDA\xC4\xBF");
    EXPECT_EQ(Row(2), "   \xC0\xC4\xD9");
}

// Lines 1 to 'count' through the pager; the numbers of those it refused.
std::string PageLines(int count) {
    // Starts the row count afresh and clears an earlier stop, which would otherwise refuse the
    // lines that follow.
    PageStart();
    std::string refused;
    for (int i = 1; i <= count; ++i)
        if (!PagePrintLn(TextJoin("line ", IntToText(i)))) refused += std::to_string(i) + " ";
    return refused;
}

TEST_F(AuthorKit, PagingAsksAfterEachScreenfulOfTheCallersPageLength) {
    const struct {
        int pageLength;
        const char* keys;
        int lines;
        const char* refused;
        int lastShown;
    } cases[] = {
        {5, "CS", 10, "8 9 10 ", 8},  // four rows a screenful, then stop
        {5, "N", 10, "", 10},         // non-stop after the first prompt
        {0, "\r", 30, "", 30},        // no page length: 24 rows, 23 lines
        {1, "s", 30, "23 24 25 26 27 28 29 30 ", 23},
    };
    for (const auto& c : cases) {
        ResetDoorWorld();
        DoorState.PageLength = static_cast<std::uint8_t>(c.pageLength);
        TypeKeys(c.keys);
        SCOPED_TRACE(c.pageLength);
        EXPECT_EQ(PageLines(c.lines), c.refused);
        EXPECT_EQ(PageStopped(), c.refused[0] != '\0');
        std::string last = "line " + std::to_string(c.lastShown);
        bool shown = false;
        for (int row = 1; row <= 24; ++row) shown = shown || Row(row) == last;
        EXPECT_TRUE(shown) << last;
        // The prompt must be wiped once it is answered, so no trace of it may remain among the
        // lines.
        for (int row = 1; row <= 24; ++row) EXPECT_THAT(Row(row), ::testing::Not(::testing::HasSubstr("More:")));
    }
}

// At 80 columns 170 characters take 80 + 80 + 10, three rows. Page length 6 allows five rows
// before the prompt, so "two" is still printed although its call returns false, and "three" is
// not.
TEST_F(AuthorKit, ALongLineCountsTheRowsItTakes) {
    DoorState.PageLength = 6;
    TypeKeys("S");
    PageStart();
    EXPECT_TRUE(PagePrintLn(RunOf('x', 170)));   // three rows
    EXPECT_TRUE(PagePrintLn(MakeText("one")));   // the fourth
    EXPECT_FALSE(PagePrintLn(MakeText("two")));  // the fifth: a screenful, stopped
    EXPECT_FALSE(PagePrintLn(MakeText("three")));
}

// Editing starts at the end of the default: two backspaces and "ck" turn "Jazz" into "Jack", while
// Escape clears it entirely. A masked field shows one star for each character still held, so a
// deleted one loses its star too.
TEST_F(AuthorKit, LineFormsEditTheirDefaultMaskAndForceCapitals) {
    const struct {
        const char* keys;
        int form;  // 0 default "Jazz", 1 masked, 2 capitals
        const char* result;
        const char* shown;
    } cases[] = {
        {"\r", 0, "Jazz", "Jazz"},
        {"\b\bck\r", 0, "Jack", "Jack"},
        {"\x1b" "Bo\r", 0, "Bo", "Bo"},
        {"s3cret\r", 1, "s3cret", "******"},
        {"abc\bd\r", 1, "abd", "***"},
        {"abc Def\r", 2, "ABC DEF", "ABC DEF"},
    };
    for (const auto& c : cases) {
        ResetDoorWorld();
        TypeKeys(c.keys);
        String got = c.form == 0 ? InputDefault(MakeText("Jazz"), 10) : c.form == 1 ? InputMasked(10) : InputUpper(10);
        EXPECT_EQ(Str(got), c.result) << c.keys;
        EXPECT_EQ(Row(1), c.shown) << c.keys;
    }
}

// An entry out of range or a lone minus is asked for again on a new row, which is why the first
// row keeps the rejected text. Keys that cannot belong to a number, like the x, are ignored.
TEST_F(AuthorKit, ANumberWithinItsRangeIsAskedUntilItComes) {
    const struct {
        std::int32_t low, high;
        const char* keys;
        std::int32_t result;
        const char* firstRow;
    } cases[] = {
        {1, 10, "0\r11\rx7\r", 7, "(1-10): 0"},
        {-5, 5, "-\r-3\r", -3, "(-5-5): -"},
        {100, 999, "1234\r", 123, "(100-999): 123"},  // no room for a fourth digit
    };
    for (const auto& c : cases) {
        ResetDoorWorld();
        TypeKeys(c.keys);
        EXPECT_EQ(InputNumber(c.low, c.high), c.result) << c.keys;
        EXPECT_EQ(Row(1), c.firstRow);
    }
}

// The slashes are supplied by the field, not typed. Two-digit years fall in both centuries: 26 is
// 2026 and 99 is 1999. The weekday is worked out from the date with Sunday as 0, and an emptied
// field returns the fallback unchanged.
TEST_F(AuthorKit, ADateIsTypedAsTheDropFilesWriteIt) {
    const struct {
        const char* keys;
        int year, month, day, weekday;
        const char* shown;
    } cases[] = {
        {"122526\r", 2026, 12, 25, 5, "12/25/26"},
        {"0230\b\b2899\r", 1999, 2, 28, 0, "02/28/99"},
        {"022999\r\b\b00\r", 2000, 2, 29, 2, "02/29/00"},  // 1999 had no 29th, 2000 did
        {"13\b\b\r", 2001, 2, 3, 6, ""},                    // nothing typed: the fallback
    };
    for (const auto& c : cases) {
        ResetDoorWorld();
        TypeKeys(c.keys);
        ClockDate d = InputDate(ClockDate{2001, 2, 3, 6});
        EXPECT_EQ(d.year, c.year) << c.keys;
        EXPECT_EQ(d.month, c.month) << c.keys;
        EXPECT_EQ(d.day, c.day) << c.keys;
        EXPECT_EQ(d.weekday, c.weekday) << c.keys;
        EXPECT_EQ(Row(1), c.shown) << c.keys;
    }
}

// The x matches no item and is ignored. The small q chooses Q, and both the echo and the result
// are the item's own capital.
TEST_F(AuthorKit, AMenuShowsItsItemsAndReturnsTheChosenKey) {
    TypeKeys("xq");
    EXPECT_EQ(MenuChoose({{'A', "Add a line"}, {'V', "View the news"}, {'Q', "Quit"}}, "Your choice: "), 'Q');
    EXPECT_EQ(Row(1), "[A] Add a line");
    EXPECT_EQ(Row(3), "[Q] Quit");
    EXPECT_EQ(Row(4), "Your choice: Q");
}

TEST_F(AuthorKit, SecondsLeftAndTheDoorsOwnTimeLimit) {
    ClockStep(9000);  // 90 s into the door
    // The step is in hundredths of a second. 3600 - 90 leaves 3510 seconds, 58.5 minutes, which
    // the minute count gives as 59.
    EXPECT_EQ(SecondsRemaining(), 60 * 60 - 90);
    DoorSetTimeLimit(100);  // more than the caller has: nothing changes
    EXPECT_EQ(MinutesRemaining(), 59);
    DoorSetTimeLimit(10);
    EXPECT_EQ(MinutesRemaining(), 10);
    EXPECT_LE(SecondsRemaining(), 600);
    EXPECT_GT(SecondsRemaining(), 540);
    // A negative limit ends the time at once and never shows as a negative remainder.
    DoorSetTimeLimit(-5);
    EXPECT_EQ(MinutesRemaining(), 0);
}

// A global because the end procedure takes no arguments and needs to know when the wait began.
std::int32_t gWaitStart = 0;
constexpr const char* kReasons[] = {"normal", "carrier", "idle", "time", "ejected", "signal"};
// Runs as the door ends and writes the reason and the seconds waited to stderr, the stream that
// the exit test matches its pattern against.
void SayWhenIdle() {
    std::fprintf(stderr, "%s after %d\n", kReasons[DoorEndReason() % 6], DoorSecondsElapsed() - gWaitStart);
}

TEST_F(AuthorKit, TheDoorsOwnIdleLimitEndsAWait) {
    // Shorter and longer than the kit's own, which ends a wait after 180 to
    // 240 seconds.
    const struct {
        int seconds;
        const char* after;
    } cases[] = {{20, "idle after 2[0-2]\n"}, {300, "idle after 30[0-2]\n"},
                 // None: the wait lasts until the caller's time is up.
                 {0, "time after 54[0-3]\n"}};
    for (const auto& c : cases) {
        // The wait ends the process, so it runs in a child, and the changed clock rate and limits
        // do not reach later tests. The start time is taken again after the clock is released, so
        // that elapsed seconds count from there. With no idle limit the 8 minutes are 480 seconds,
        // and the pattern expects the end about a minute after that.
        EXPECT_EXIT(
            {
                DoorSetEndProc(SayWhenIdle);
                DoorSetIdleLimit(c.seconds);
                DoorState.MinutesLeft = 8;
                ClockRelease();
                ClockSetRate(200);
                ClockTime now = ClockNow();
                DoorState.StartHour = now.hour;
                DoorState.StartMinute = now.minute;
                DoorState.StartSecond = now.second;
                gWaitStart = DoorSecondsElapsed();
                UpdateStatusLine();  // as the start-up draws it
                GetKey();
            },
            ::testing::ExitedWithCode(0), ::testing::ContainsRegex(c.after))
            << c.seconds;
    }
}

}  // namespace
