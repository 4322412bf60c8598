// The verbs a door author calls beyond the test door's: colour codes, the
// clear that homes, prompts, line input, showing a file, the date texts,
// the door's name, its end procedure and its log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/control_file.h"
#include "door/ansi_commands.h"
#include "door/date_time.h"
#include "door/door_end.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/pipe_codes.h"
#include "door/prompts.h"
#include "door/show_file.h"
#include "door/startup.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/board/program.h"
#include "support/door_world.h"
#include "support/scratch_files.h"

namespace {

// Scripted keys and fixed clocks go in, and the tests read the result back from the console's
// rows, attributes and cursor, or from a file on disk. The fixture starts each of its tests from a
// reset door in ANSI mode, and the file-showing tests add a scratch folder. Door state, console,
// clock and control settings are shared by the whole process, so tests reset or release what they
// change. Code that ends the program runs in a child process through EXPECT_EXIT, where the exit
// code and the text on stderr are the only evidence.
class AuthorVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld();
        DoorState.GraphicsMode = kAnsiGraphics;
    }
};

TEST_F(AuthorVerbs, PipeCodesSetColoursAndLetOtherBarsThrough) {
    // A bar counts as a code only with a known two-digit number: 12 and 14 set the foreground, 17
    // sets background 1. The bars in "|b", "|99", "|1x" and at the very end print as they stand.
    PrintPipe("|12red|17|14yel|07 a|b |99 |1x|");
    EXPECT_EQ(TrimRight(ScreenRow(1)), "redyel a|b |99 |1x|");
    EXPECT_EQ(Attr(1, 1), 0x0C);
    EXPECT_EQ(Attr(4, 1), 0x1E);  // yellow on blue
    // Only the foreground half is compared, because |07 follows a |17 that had already set the
    // background.
    EXPECT_EQ(Attr(7, 1) & 0x0F, 0x07);
    // "next" still lands on row 1, where the first call left the cursor; the line end that
    // PrintPipeLn adds is what puts "line" on row 2.
    PrintPipeLn("|10next");
    PrintPipe("line");
    EXPECT_EQ(TrimRight(ScreenRow(2)), "line");
}

TEST_F(AuthorVerbs, ClearHomeLeavesTheCursorAtTheTopLeft) {
    Print("text\r\nmore");
    ClearHome();
    EXPECT_EQ(TrimRight(ScreenRow(1)), "");
    EXPECT_EQ(gConsole.column, 1);
    EXPECT_EQ(gConsole.row, 1);
}

TEST_F(AuthorVerbs, InputLineTakesEveryPrintableCharacterUpToItsLength) {
    // PC characters above 126 are taken; DEL erases as Backspace does; the
    // sixth character is refused; Esc clears.
    TypeKeys("x\x1b" "ab\x7f\x82\xe9\xfe\xff" "cd\r");
    // Esc drops the x and DEL the b, so the a and four high characters fill the five places, and c
    // and d find no room.
    String line = InputLine(5);
    EXPECT_EQ(std::string(line.chars, line.length), "a\x82\xe9\xfe\xff");
    // GetLine refuses 130 and also 126, the tilde, so only the brace is kept.
    TypeKeys("\x82~}\r");
    line = GetLine();  // the test door's line input stays as it was
    EXPECT_EQ(std::string(line.chars, line.length), "}");
    TypeKeys("abc\r");
    // A length of 0 still admits one character: of "abc" the a stays.
    line = InputLine(0);
    EXPECT_EQ(std::string(line.chars, line.length), "a");
}

TEST_F(AuthorVerbs, PromptsAnswerWithTheKeysTheyOffer) {
    // The x is not on offer and is passed over. Case does not matter in the match, and the answer
    // comes back as the list spells it: q gives Q, and V below gives v.
    TypeKeys("xq");
    EXPECT_EQ(HotKey("AvQ"), 'Q');
    TypeKeys("V");
    EXPECT_EQ(HotKey("AvQ"), 'v');
    EXPECT_EQ(TrimRight(ScreenRow(1)), "Q");
    TypeKeys("zn");
    EXPECT_FALSE(AskYesNo("Save", true));
    // Enter takes the default, which the prompt shows as the capital letter.
    TypeKeys("\r");
    EXPECT_TRUE(AskYesNo("Again", true));
    TypeKeys("\r");
    EXPECT_FALSE(AskYesNo("Once more", false));
    EXPECT_EQ(TrimRight(ScreenRow(3)), "Save (Y/n)? No");
    EXPECT_EQ(TrimRight(ScreenRow(5)), "Once more (y/N)? No");
    TypeKeys(" ");
    PressAnyKey();
    // The prompt is wiped once a key arrives, leaving the cursor at the start of the same row.
    EXPECT_EQ(TrimRight(ScreenRow(6)), "");
    EXPECT_EQ(gConsole.column, 1);
}

TEST_F(AuthorVerbs, DateAndTimeTexts) {
    ClockFixDate(ClockDate{2026, 3, 7, 6});
    EXPECT_TRUE(TextEquals(DateText(ClockToday()), "2026-03-07"));
    EXPECT_TRUE(TextEquals(ShortDateText(ClockToday()), "03/07/26"));
    // The 99 in the last field is dropped, not rounded up to 09:05:04.
    EXPECT_TRUE(TextEquals(TimeText(ClockTime{9, 5, 3, 99}), "09:05:03"));
    ClockRelease();
}

class ShownFile : public AuthorVerbs {
protected:
    ScopedScratchDir dir_;
};

TEST_F(ShownFile, AnAnsiCallerGetsTheAnsFileOthersTheAscThenTheTxt) {
    WriteFileBytes("art.ans", "\x1b[1;31mANSI\r\n\x1a" "SAUCE00 not shown");
    WriteFileBytes("ART.ASC", "plain\r\n");
    WriteFileBytes("only.txt", "text\r\n");
    // Names match whatever their case: ART finds art.ans here, and art finds ART.ASC below.
    EXPECT_TRUE(ShowFile(MakeText("ART"), false));
    EXPECT_EQ(TrimRight(ScreenRow(1)), "ANSI");
    EXPECT_EQ(Attr(1, 1), 0x0C);
    // Output stops at the 0x1A byte, so the record behind it never reaches the screen.
    EXPECT_EQ(TrimRight(ScreenRow(2)), "");
    DoorState.GraphicsMode = kAsciiGraphics;
    EXPECT_TRUE(ShowFile(MakeText("art"), false));
    EXPECT_EQ(TrimRight(ScreenRow(2)), "plain");
    EXPECT_TRUE(ShowFile(MakeText("ONLY"), false));
    EXPECT_EQ(TrimRight(ScreenRow(3)), "text");
    EXPECT_FALSE(ShowFile(MakeText("absent"), false));
}

TEST_F(ShownFile, ALongLineArrivesWhole) {
    // 160 characters and 20 colour commands, 300 bytes: more than one output write.
    std::string line;
    // Each round adds 7 bytes of colour command and 8 of one letter, a to t. Ten letters fill an
    // 80-column row, so a lost or doubled byte would shift the letters after it.
    for (int i = 0; i < 20; ++i) line += "\x1b[0;3" + std::to_string(1 + i % 7) + "m" + std::string(8, 'a' + i);
    WriteFileBytes("LONG.ANS", line + "\r\nnext\r\n");
    EXPECT_TRUE(ShowFile(MakeText("long"), false));
    EXPECT_EQ(ScreenRow(1).substr(0, 80), std::string(8, 'a') + std::string(8, 'b') + std::string(8, 'c') +
                                              std::string(8, 'd') + std::string(8, 'e') + std::string(8, 'f') +
                                              std::string(8, 'g') + std::string(8, 'h') + std::string(8, 'i') +
                                              std::string(8, 'j'));
    EXPECT_EQ(TrimRight(ScreenRow(2)), std::string(8, 'k') + std::string(8, 'l') + std::string(8, 'm') +
                                           std::string(8, 'n') + std::string(8, 'o') + std::string(8, 'p') +
                                           std::string(8, 'q') + std::string(8, 'r') + std::string(8, 's') +
                                           std::string(8, 't'));
    // The 160th character wrapped the cursor, as on a PC: the line end adds a row.
    EXPECT_EQ(TrimRight(ScreenRow(4)), "next");
}

std::string Rows(int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "row " + std::to_string(first + i) + "\r\n";
    return text;
}

TEST_F(ShownFile, TheMorePromptContinuesStopsOrGoesOnWithoutStopping) {
    struct Case {
        const char* keys;  // the answers; a 'z' after them must stay unread
        const char* lastShown;
    };
    // 60 rows: a prompt after 23 and after 46 unless an answer said otherwise.
    const Case cases[] = {{"c\rz", "row 60"}, {"sz", "row 23"}, {"Nz", "row 60"}, {"x \rz", "row 60"}};
    WriteFileBytes("LIST.TXT", Rows(1, 60));
    for (const Case& c : cases) {
        ResetDoorWorld();
        TypeKeys(c.keys);
        EXPECT_TRUE(ShowFile(MakeText("list"), true));
        std::string screen;
        for (int r = 1; r <= 25; ++r) screen += TrimRight(ScreenRow(r)) + "\n";
        // The line ends around the text force a whole-row match. "row 23" is on the screen only if
        // the listing stopped, since 60 rows would have scrolled it away.
        EXPECT_THAT(screen, ::testing::HasSubstr(std::string("\n") + c.lastShown + "\n")) << c.keys;
        EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("More:"))) << c.keys;
        // ASSERT, because the read below needs a key to be waiting.
        ASSERT_TRUE(ConsoleKeyWaiting()) << c.keys;
        EXPECT_EQ(ConsoleReadKey(), 'z') << c.keys;
    }
    // Without prompts the whole file goes out at once.
    ResetDoorWorld();
    EXPECT_TRUE(ShowFile(MakeText("LIST"), false));
    EXPECT_EQ(TrimRight(ScreenRow(24)), "row 60");
}

void ShowHelpAtStartUp() {
    // Static storage keeps the argument pointers valid until the program exits.
    static char name[] = "door";
    static char help[] = "/?";
    static char* argv[] = {name, help, nullptr};
    ProgramSetArgs(2, argv);
    // Registered first, because with /? the start-up ends the program instead of returning.
    ReportScreenAtExit();
    DoorStartSequence();
}

TEST(DoorName, TheDoorNamesItselfBeforeTheStartUp) {
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            DoorSetName("One-Liner Wall");
            ShowHelpAtStartUp();
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("row 1 [One-Liner Wall Command Line Parameters]"));
    // The name set above stayed in its own child, so this one shows the default.
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            ShowHelpAtStartUp();
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("row 1 [Sample Door Command Line Parameters]"));
}

// The end procedure's report: the reason it saw and how often it ran.
int gEndRuns = 0;
void ReportEnd() {
    ++gEndRuns;
    std::fprintf(stderr, "end proc run %d reason %d\n", gEndRuns, DoorEndReason());
    Print("bye");  // its last words still go out
}

TEST(DoorEnd, TheEndProcedureRunsOnceOnEveryWayOut) {
    struct Case {
        const char* name;
        void (*end)();
        int reason;
    };
    const Case cases[] = {
        {"door's own end", [] { DoorEnd(); }, kEndNormal},
        {"carrier lost", [] { CarrierLost(); }, kEndCarrierLost},
        {"idle limit", [] { IdleTimeout(); }, kEndIdle},
        {"time used up", [] { TimeLimitExceeded(); }, kEndTimeUp},
        {"sysop's eject", [] { SysopEject(); }, kEndEjected},
    };
    // Each child starts with gEndRuns at 0. The pattern is tied to the end of the output, so a
    // second report would fail it.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                ResetDoorWorld();
                DoorSetEndProc(ReportEnd);
                c.end();
            },
            ::testing::ExitedWithCode(0),
            ::testing::ContainsRegex("end proc run 1 reason " + std::to_string(c.reason) + "\n$"))
            << c.name;
}

TEST(DoorEnd, AnExitInsideTheEndProcedureDoesNotRunItAgain) {
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            DoorSetEndProc([] {
                std::fprintf(stderr, "ran\n");
                // This is itself a way out that runs the end procedure, so a door that re-entered
                // it would print "ran" twice.
                CarrierLost();
            });
            DoorEnd();
        },
        ::testing::ExitedWithCode(0), ::testing::ContainsRegex("^ran\n$"));
}

TEST(DoorLogFile, LinesCarryDateTimeAndNodeAndOnlyWithALogFile) {
    ScopedScratchDir dir;
    ResetDoorWorld(ClockTime{14, 5, 9, 0});
    ClockFixDate(ClockDate{2026, 12, 25, 5});
    DoorState.Node = 3;
    CtlReset();
    // Having no log file set counts as success, unlike a log that cannot be opened.
    EXPECT_TRUE(DoorLog("nothing to write to"));
    WriteFileBytes("DOOR.CTL", "LogFile logs\\wall.log\r\n");
    // Creates the Logs folder, which the setting reaches despite its lower case and backslash.
    WriteFileBytes("Logs/keep", "");
    CtlReset();
    CtlLoad(MakeText("DOOR.CTL"));
    EXPECT_TRUE(DoorLog("John Smith came in"));
    EXPECT_TRUE(DoorLog(MakeText(std::string(255, 'x').c_str())));
    EXPECT_EQ(ReadWholeFile("Logs/wall.log"), "2026-12-25 14:05:09 Node 3 John Smith came in\r\n"
                                         "2026-12-25 14:05:09 Node 3 " + std::string(255, 'x') + "\r\n");
    CtlReset();
    // The folder does not exist and DoorLog does not create it, so the call answers false.
    WriteFileBytes("DOOR.CTL", "LogFile nofolder\\wall.log\r\n");
    CtlLoad(MakeText("DOOR.CTL"));
    EXPECT_FALSE(DoorLog("lost"));
    CtlReset();
    ClockRelease();
}

}  // namespace
