/*
 * Feeds byte strings to the local ANSI emulator and checks the cells, colours and cursor they
 * leave in the console model. Each test starts from WorldReset, so the screen is blank, the cursor
 * is at 1,1 and the colours are light grey on black. A table covers single sequences by their
 * visible result, while the separate tests look into the parser's buffer and pending flag, or need
 * a filled screen or a smaller window. The parser keeps its state between writes, which the tests
 * use to split sequences and which forces a reset wherever one test runs several inputs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/host/console_host.h"
#include "support/screen_cells.h"
#include "support/world_reset.h"
#include "terminal/ansi_execute.h"
#include "terminal/ansi_parser.h"
#include "terminal/local_ansi.h"

// A literal of its own, so that it joins its neighbours and the hex escape ends before them;
// written inside one string, a following hex digit would be read as part of the escape.
#define ESC "\x1b"

namespace {

// A string of 600 bytes goes out as 255, 255 and 90. A cut may fall inside a sequence, which the
// parser carries over to the next piece; an empty string makes no call at all.
void Write(const std::string& bytes) {
    // Strings of at most 255 characters, as the output path hands them over.
    for (std::size_t at = 0; at < bytes.size(); at += 255)
        LocalAnsiWrite(MakeText(bytes.data() + at, static_cast<int>(std::min<std::size_t>(255, bytes.size() - at))));
}

class LocalAnsiTest : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
};

// The initialisers follow the field order, and cases that only move the cursor use a blank text
// with attribute -1.
struct EmulatorCase {
    // Also the test's name in gtest, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    int startColumn, startRow;  // cursor before the writes; 0 leaves it at 1,1
    // Entries a case leaves out are null and are skipped.
    const char* writes[3];      // handed to LocalAnsiWrite one after another
    int column, row;            // cells 'text' must start here ...
    const char* text;
    // The PC attribute byte: background in the high half, foreground in the low half, with bit 3
    // for bright and bit 7 for blink. ANSI and PC number the colours differently: 33;41 is PC
    // foreground 6 on background 4, so 0x46.
    int attr;                   // ... all in this attribute; -1 for any
    int cursorColumn, cursorRow;
};

// Reverse stays on and exchanges the colours again at each later change. In
// ReverseCarriesWholeColours, bold red makes 12 and the exchange leaves 0 on 12; green makes 10,
// giving 12 on 10; yellow makes 14, giving 10 on 14, shown as 0x6A. A three-digit parameter is
// shown from where it stands, yet the command still runs: in ThreeDigitsShownThenUpOne six glyphs
// move the cursor from column 1 to 7, then it goes up from row 3 to 2. Parameters before the long
// one have already been taken, so "1;123m" turns bold on and shows only "123m".
constexpr EmulatorCase kEmulatorCases[] = {
    {"PlainText", 0, 0, {"hi"}, 1, 1, "hi", 0x07, 3, 1},
    {"SplitSequenceActsWhole", 0, 0, {ESC "[3", "1mx"}, 1, 1, "x", 0x04, 2, 1},
    {"SplitAfterEscape", 0, 0, {ESC, "[32mx"}, 1, 1, "x", 0x02, 2, 1},
    {"BoldRed", 0, 0, {ESC "[1;31mx"}, 1, 1, "x", 0x0C, 2, 1},
    {"EmptyFirstParameterResetsFirst", 0, 0, {ESC "[44m", ESC "[;1;31mx"}, 1, 1, "x", 0x0C, 2, 1},
    {"BlinkFoldsIntoForeground", 0, 0, {ESC "[5;31mx"}, 1, 1, "x", 0x84, 2, 1},
    {"BackgroundMap", 0, 0, {ESC "[33;41mx"}, 1, 1, "x", 0x46, 2, 1},
    {"ParameterlessResets", 0, 0, {ESC "[1;32;44m", ESC "[mx"}, 1, 1, "x", 0x07, 2, 1},
    {"ZeroResets", 0, 0, {ESC "[1;32;44m", ESC "[0mx"}, 1, 1, "x", 0x07, 2, 1},
    {"SemicolonsOnlyChangeNothing", 0, 0, {ESC "[31m", ESC "[;mx"}, 1, 1, "x", 0x04, 2, 1},
    {"ReverseExchanges", 0, 0, {ESC "[7mx"}, 1, 1, "x", 0x70, 2, 1},
    {"ReverseTwiceExchangesBack", 0, 0, {ESC "[7mx", ESC "[1my"}, 2, 1, "y", 0x07, 3, 1},
    // The background keeps the whole foreground it was given; the console shows its low three bits.
    {"ReverseCarriesWholeColours", 0, 0, {ESC "[1;7;31mx", ESC "[32my", ESC "[33mz"}, 3, 1, "z", 0x6A, 4, 1},
    {"DefaultColourCodesKeepTheColour", 0, 0, {ESC "[31;44m", ESC "[39;49mx"}, 1, 1, "x", 0x14, 2, 1},
    {"Sgr38ExchangesAgain", 0, 0, {ESC "[7mx", ESC "[38my"}, 2, 1, "y", 0x07, 3, 1},
    {"IgnoredSgrExchangesNothing", 0, 0, {ESC "[7mx", ESC "[2;4;49my"}, 2, 1, "y", 0x70, 3, 1},
    {"BoldStaysFoldedAfterZeroLessChange", 0, 0, {ESC "[1;31mx", ESC "[44my"}, 2, 1, "y", 0x1C, 3, 1},
    {"EscapeThenOther", 0, 0, {ESC "x"}, 1, 1, ESC "x", 0x07, 3, 1},
    {"EscapeEscapeShowsBoth", 0, 0, {ESC ESC "[2J"}, 1, 1, ESC ESC "[2J", 0x07, 6, 1},
    {"SecondBracketShown", 0, 0, {ESC "[[m"}, 1, 1, ESC "[[m", 0x07, 5, 1},
    {"PrivateSequenceShown", 0, 0, {ESC "[?25l"}, 1, 1, ESC "[?25l", 0x07, 7, 1},
    {"UnknownFinalShown", 0, 0, {ESC "[5n"}, 1, 1, ESC "[5n", 0x07, 5, 1},
    {"ThreeDigitsShownThenUpOne", 1, 3, {ESC "[123A"}, 1, 3, ESC "[123A", 0x07, 7, 2},
    {"ThreeDigitsAfterFirstParameter", 0, 0, {ESC "[1;123mx"}, 1, 1, ESC "[123mx", 0x0F, 8, 1},
    {"ThreeDigitPositionGoesHome", 9, 9, {ESC "[123H"}, 9, 9, ESC "[123H", 0x07, 1, 1},
    {"ThreeDigitColumnGoesToColumnOne", 9, 9, {ESC "[5;123H"}, 9, 9, ESC "[123H", 0x07, 1, 5},
    {"SaveReadsNoParameter", 5, 5, {ESC "[123s" ESC "[9;9H" ESC "[u"}, 5, 5, " ", -1, 5, 5},
    {"ControlEndingSequenceActs", 9, 9, {ESC "[5\n"}, 9, 9, ESC "[5", 0x07, 12, 10},
    {"UpClampsAtTop", 5, 2, {ESC "[3A"}, 1, 1, " ", -1, 5, 1},
    {"UpZeroStays", 5, 4, {ESC "[0A"}, 1, 1, " ", -1, 5, 4},
    {"UpDefaultOne", 5, 4, {ESC "[A"}, 1, 1, " ", -1, 5, 3},
    {"DownClamps", 5, 4, {ESC "[99B"}, 1, 1, " ", -1, 5, 25},
    {"RightClamps", 5, 4, {ESC "[99C"}, 1, 1, " ", -1, 80, 4},
    {"LeftClamps", 5, 4, {ESC "[99D"}, 1, 1, " ", -1, 1, 4},
    {"LeftTwo", 5, 4, {ESC "[2D"}, 1, 1, " ", -1, 3, 4},
    {"HomeH", 9, 9, {ESC "[H"}, 1, 1, " ", -1, 1, 1},
    {"HomeZeroZero", 9, 9, {ESC "[0;0H"}, 1, 1, " ", -1, 1, 1},
    {"HomeEmpty", 9, 9, {ESC "[;H"}, 1, 1, " ", -1, 1, 1},
    {"PositionRowThenColumn", 9, 9, {ESC "[5;10H"}, 1, 1, " ", -1, 10, 5},
    {"PositionWithF", 9, 9, {ESC "[12;36f"}, 1, 1, " ", -1, 36, 12},
    {"PositionColumn81Ignored", 9, 9, {ESC "[5;81H"}, 1, 1, " ", -1, 9, 9},
    {"PositionRow26Ignored", 9, 9, {ESC "[26;1H"}, 1, 1, " ", -1, 9, 9},
    {"PositionCorner", 9, 9, {ESC "[25;80H"}, 1, 1, " ", -1, 80, 25},
    {"SaveRestore", 0, 0, {ESC "[5;5H" ESC "[s" ESC "[10;10H", ESC "[u"}, 1, 1, " ", -1, 5, 5},
    {"RestoreOnlyOnce", 0, 0, {ESC "[5;5H" ESC "[s" ESC "[u", ESC "[12;12H" ESC "[u"}, 1, 1, " ", -1, 12, 12},
    {"RestoreWithoutSave", 7, 7, {ESC "[u"}, 1, 1, " ", -1, 7, 7},
    {"TabFromColumnOne", 1, 3, {"\t"}, 1, 1, " ", -1, 8, 3},
    {"TabFromStop", 8, 3, {"\t"}, 1, 1, " ", -1, 16, 3},
    {"TabFrom64", 64, 3, {"\t"}, 1, 1, " ", -1, 72, 3},
    {"TabFrom72WrapsToNextRow", 72, 3, {"\t"}, 1, 1, " ", -1, 1, 4},
    {"TabFrom80WrapsToNextRow", 80, 3, {"\t"}, 1, 1, " ", -1, 1, 4},
    // The row a tab scrolls in takes the current colours, not black.
    {"TabOnBottomRowScrollsInCurrentColours", 72, 25, {ESC "[44m\t"}, 1, 25, "    ", 0x17, 1, 25},
    {"BackspaceBlanksLeft", 1, 2, {"ab\b"}, 1, 2, "a ", 0x07, 2, 2},
    {"BackspaceTopLeftDoesNothing", 1, 1, {"\b"}, 1, 1, " ", -1, 1, 1},
    {"VerticalTabHomes", 9, 9, {"\v"}, 1, 1, " ", -1, 1, 1},
    {"CarriageReturn", 9, 9, {"\r"}, 1, 1, " ", -1, 1, 9},
    {"FormFeedClearsBlack", 0, 0, {"abc" ESC "[44m\f"}, 1, 1, "   ", 0x07, 1, 1},
    {"LineFeedKeepsColumn", 9, 9, {"\n"}, 1, 1, " ", -1, 9, 10},
    {"ClearScreenBlack", 0, 0, {"abc" ESC "[44m" ESC "[2J"}, 1, 1, "   ", 0x07, 1, 1},
    {"EraseDisplayWithoutParameterDoesNothing", 0, 0, {"abc" ESC "[J"}, 1, 1, "abc", 0x07, 4, 1},
    {"EraseLineFromCursorBlack", 0, 0, {"abcdef" ESC "[44m" ESC "[4D" ESC "[K"}, 1, 1, "ab    ", 0x07, 3, 1},
    {"EraseLineIgnoresParameter", 0, 0, {"abcdef" ESC "[4D" ESC "[2K"}, 1, 1, "ab    ", 0x07, 3, 1},
    {"OtherControlsAreGlyphs", 0, 0, {"\x01\x1a"}, 1, 1, "\x01\x1a", 0x07, 3, 1},
};

// Named by its case, so test listings stay readable.
void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter interface alone, because TestWithParam would bring in a second
// ::testing::Test base beside the one from LocalAnsiTest.
class EmulatorCaseTest : public LocalAnsiTest, public ::testing::WithParamInterface<EmulatorCase> {};

TEST_P(EmulatorCaseTest, LeavesCellsAndCursor) {
    const EmulatorCase& c = GetParam();
    // The cursor is placed directly in the console, so the emulator's parser and colours are still
    // fresh when the writes begin.
    if (c.startColumn > 0) ConsoleGoto(c.startColumn, c.startRow);
    for (const char* w : c.writes)
        if (w != nullptr) Write(w);
    // One byte is one cell, an ESC shown as a glyph included, so the string's length is also the
    // number of cells to compare.
    int n = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(Cells(c.column, c.row, n), std::string(c.text));
    // With attr at -1 the condition fails at once and no attribute is looked at.
    for (int i = 0; i < n && c.attr >= 0; ++i) EXPECT_EQ(Attr(c.column + i, c.row), c.attr) << "cell " << i;
    EXPECT_EQ(ConsoleColumn(), c.cursorColumn);
    EXPECT_EQ(ConsoleRow(), c.cursorRow);
}

// The last argument names each test by its case instead of its index, as in
// Emulator/EmulatorCaseTest.LeavesCellsAndCursor/BoldRed, so one case can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Emulator, EmulatorCaseTest, ::testing::ValuesIn(kEmulatorCases),
                         [](const ::testing::TestParamInfo<EmulatorCase>& info) { return std::string(info.param.name); });

// One character more than a pending sequence can hold after its ESC and bracket; the two tests
// below stand on either side of that limit.
const std::string kFortyNineDigits = "1234567890123456789012345678901234567890123456789";

TEST_F(LocalAnsiTest, FortyEightParameterCharactersStayPending) {
    Write(ESC "[" + kFortyNineDigits.substr(0, 48));
    // ESC, the bracket and 48 digits are all held back, so nothing has been drawn and the cursor
    // has not moved.
    EXPECT_EQ(AnsiParser.SequenceBuffer.length, 50);
    EXPECT_EQ(ConsoleColumn(), 1);
    // Run as a command, the 48-digit parameter is too long and is shown.
    Write("m");
    EXPECT_EQ(Cells(1, 1, 51), ESC "[" + kFortyNineDigits.substr(0, 48) + "m");
    EXPECT_EQ(AnsiParser.SequenceBuffer.length, 0);
}

TEST_F(LocalAnsiTest, FortyNinthParameterCharacterOverflows) {
    Write(ESC "[" + kFortyNineDigits);
    // The character that does not fit releases everything held so far: 2 + 49 = 51 cells, which
    // leaves the cursor in column 52 and the buffer empty.
    EXPECT_EQ(Cells(1, 1, 51), ESC "[" + kFortyNineDigits);
    EXPECT_EQ(ConsoleColumn(), 52);
    EXPECT_EQ(AnsiParser.SequenceBuffer.length, 0);
    Write("m");  // no longer part of a sequence
    EXPECT_EQ(Cells(52, 1, 1), "m");
}

// Each call takes the next parameter out of the buffer. An empty one reads as 0 only while digits
// still follow: "[;;7" gives 0, 0, 7, but "[;;" gives -1 at once and "[5;;" gives 5 and then -1.
TEST_F(LocalAnsiTest, NextParameterReadsTheSequence) {
    struct Case {
        const char* buffer;
        // Each list needs its -1, since the loop stops there and the zeros that fill the rest must
        // not be compared.
        int values[4];  // up to and including the first -1
    };
    const Case cases[] = {
        {ESC "[1;31", {1, 31, -1}},
        {ESC "[;1", {0, 1, -1}},
        {ESC "[;;", {-1}},
        {ESC "[", {-1}},
        {ESC "[5;;", {5, -1}},
        {ESC "[07;99", {7, 99, -1}},
        {ESC "[;;7", {0, 0, 7, -1}},
    };
    for (const Case& c : cases) {
        // A new buffer for each case, as the calls use up the text.
        SequenceText buffer;
        TextAssign(buffer, c.buffer);
        for (int v : c.values) {
            // The message starts after the ESC byte, so a failure does not send a live sequence to
            // the terminal.
            EXPECT_EQ(AnsiNextParameter(buffer), v) << c.buffer + 1;
            if (v < 0) break;
        }
    }
}

TEST_F(LocalAnsiTest, OnlyColoursAndAttributesTurnedOnSetPending) {
    struct Case {
        const char* parameters;
        bool pending;
    };
    // One effective parameter is enough, as "2;31" shows. 39 counts although it leaves the colour
    // as it is, while 0 and the ignored codes do not.
    const Case cases[] = {
        {"", false},    {";", false},  {"0", false},  {"1", true},   {"2", false},  {"4", false},
        {"5", true},    {"7", true},   {"8", false},  {"29", false}, {"30", true},  {"37", true},
        {"38", true},   {"39", true},  {"40", true},  {"47", true},  {"48", false}, {"99", false},
        {"0;0", false}, {"2;31", true},
    };
    for (const Case& c : cases) {
        // Without this, the flag set by one case would still be up in the next and every false
        // after the first true would fail.
        AnsiReset();
        Write(std::string(ESC "[") + c.parameters + "m");
        EXPECT_EQ(AnsiState.AnsiPending, c.pending) << c.parameters;
    }
    // A parameterless reset leaves a pending change pending.
    AnsiReset();
    Write(ESC "[7m" ESC "[m");
    EXPECT_TRUE(AnsiState.AnsiPending);
}

TEST_F(LocalAnsiTest, AnyChunkingRendersTheSame) {
    // Mixes colours, positions, save and restore, reverse, a tab, erasing, an overlong parameter
    // and a doubled ESC, so that cuts fall inside many kinds of sequence. It is shorter than 255
    // bytes, so the first Write hands it over in one piece.
    const std::string art = ESC "[2J" ESC "[1;33;44mTitle" ESC "[0m\r\n" ESC "[5;20H" ESC "[s" ESC "[31mred"
                            ESC "[u" ESC "[7mrev" ESC "[3Cx\tTab" ESC "[10;1H" ESC "[0J" ESC "[1;123mz" ESC ESC "q\b";
    Write(art);
    // A copy, because the runs below draw into the same global model.
    ConsoleModel whole = gConsole;
    for (std::size_t piece : {1, 2, 3, 7}) {
        // Both resets are needed: this one clears the screen and cursor, the next the colours, the
        // saved position and any half-read sequence.
        ConsoleModelReset();
        AnsiReset();
        for (std::size_t at = 0; at < art.size(); at += piece) Write(art.substr(at, piece));
        EXPECT_EQ(std::memcmp(whole.chars, gConsole.chars, sizeof whole.chars), 0) << piece;
        EXPECT_EQ(std::memcmp(whole.attrs, gConsole.attrs, sizeof whole.attrs), 0) << piece;
        EXPECT_EQ(whole.column, gConsole.column);
        EXPECT_EQ(whole.row, gConsole.row);
    }
    // The parser alone, a character at a time, without glyph runs.
    ConsoleModelReset();
    AnsiReset();
    for (char ch : art) AnsiFeedChar(ch);
    EXPECT_EQ(std::memcmp(whole.chars, gConsole.chars, sizeof whole.chars), 0);
    EXPECT_EQ(std::memcmp(whole.attrs, gConsole.attrs, sizeof whole.attrs), 0);
}

// Fills the screen with a letter per row, in light grey on blue.
void FillScreen() {
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c) {
            // Row 1 holds 'A' and row 25 'Y', so a letter tells which row a cell came from.
            // Writing into the model directly leaves the cursor and the emulator untouched.
            gConsole.chars[r - 1][c - 1] = static_cast<std::uint8_t>('A' + r - 1);
            // Differs from the 0x07 of erased cells, so a blank in the wrong colours is noticed.
            gConsole.attrs[r - 1][c - 1] = 0x17;
        }
}

TEST_F(LocalAnsiTest, EraseBelowBlanksWholeRowsAndFreesTheWindow) {
    FillScreen();
    // Row 25 lies outside this window, yet the erase must reach it and leave the window at full
    // height.
    ConsoleSetWindow(1, 1, 80, 24);
    ConsoleGoto(40, 10);
    Write(ESC "[0J");
    EXPECT_EQ(Cells(1, 9, 80), std::string(80, 'I'));
    for (int r = 10; r <= 25; ++r) {
        // The cursor's row goes as a whole, including columns 1 to 39 to the left of the cursor.
        EXPECT_EQ(Cells(1, r, 80), std::string(80, ' ')) << r;
        EXPECT_EQ(Attr(1, r), 0x07);
        EXPECT_EQ(Attr(80, r), 0x07);
    }
    EXPECT_EQ(ConsoleColumn(), 40);
    EXPECT_EQ(ConsoleRow(), 10);
    EXPECT_EQ(gConsole.top, 1);
    EXPECT_EQ(gConsole.bottom, 25);
}

TEST_F(LocalAnsiTest, EraseAboveBlanksRowsThroughTheCursor) {
    FillScreen();
    ConsoleSetWindow(1, 1, 80, 24);
    ConsoleGoto(40, 10);
    Write(ESC "[1J");
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(Cells(1, r, 80), std::string(80, ' ')) << r;
    // Row 11 is the first one below the cursor and keeps its letter.
    EXPECT_EQ(Cells(1, 11, 80), std::string(80, 'K'));
    EXPECT_EQ(ConsoleColumn(), 40);
    EXPECT_EQ(ConsoleRow(), 10);
    EXPECT_EQ(gConsole.bottom, 25);
}

TEST_F(LocalAnsiTest, ClearScreenBlanksOnlyTheWindow) {
    FillScreen();
    ConsoleSetWindow(1, 1, 80, 24);
    Write(ESC "[2J");
    EXPECT_EQ(Cells(1, 24, 80), std::string(80, ' '));
    // Unlike the two partial erases, a full clear respects the window, so a status line on row 25
    // survives.
    EXPECT_EQ(Cells(1, 25, 80), std::string(80, 'Y'));
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), 1);
}

TEST_F(LocalAnsiTest, LineFeedOnBottomRowScrollsInABlackRow) {
    FillScreen();
    ConsoleGoto(5, 25);
    Write(ESC "[44m\n");
    // Everything moved up by one: the 'A' row is gone and 'Y' is now on row 24.
    EXPECT_EQ(Cells(1, 1, 1), "B");
    EXPECT_EQ(Cells(1, 24, 1), "Y");
    EXPECT_EQ(Cells(1, 25, 80), std::string(80, ' '));
    // The new row stays black although blue was just chosen; a tab that scrolls brings in the
    // current colours instead.
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(c, 25), 0x07) << c;
    EXPECT_EQ(ConsoleColumn(), 5);
    EXPECT_EQ(ConsoleRow(), 25);
}

TEST_F(LocalAnsiTest, BackspaceInColumnOneBlanksEndOfPreviousRow) {
    FillScreen();
    ConsoleGoto(1, 5);
    Write("\b");
    // Column 79 keeps its 'D' and only column 80 is blanked, where the cursor then stands.
    EXPECT_EQ(Cells(79, 4, 2), "D ");
    EXPECT_EQ(Cells(1, 5, 1), "E");
    EXPECT_EQ(ConsoleColumn(), 80);
    EXPECT_EQ(ConsoleRow(), 4);
}

TEST_F(LocalAnsiTest, PositionOutsideTheStatusWindowIsIgnored) {
    ConsoleSetWindow(1, 1, 80, 24);
    ConsoleGoto(3, 3);
    Write(ESC "[25;1H");
    EXPECT_EQ(ConsoleRow(), 3);
    Write(ESC "[99B");
    // A long move down does not stop at the window's last row but is dropped, whereas on the full
    // screen DownClamps ends on row 25.
    EXPECT_EQ(ConsoleRow(), 3);
}

TEST_F(LocalAnsiTest, BellSoundsAndWritesNothing) {
    // The test compares against the count before the write, so it does not depend on where the
    // counter starts.
    long bells = gConsole.bells;
    auto start = std::chrono::steady_clock::now();
    Write("\a");
    // The tone lasts 75 ms before it is turned off.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(75));
    EXPECT_EQ(gConsole.bells, bells + 1);
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(Cells(1, 1, 1), " ");
}

TEST_F(LocalAnsiTest, EmulatorColoursOverrideWhatTheConsoleHad) {
    // Yellow on blue would give 0x1E; the emulator writes with its own colours and ignores these.
    ConsoleSetFore(14);
    ConsoleSetBack(1);
    Write("x");
    EXPECT_EQ(Attr(1, 1), 0x07);
}

TEST_F(LocalAnsiTest, ResetForgetsPendingSequenceAndColours) {
    // Leaves something in each part of the state: bold red, a saved position and an unfinished
    // sequence.
    Write(ESC "[1;31m" ESC "[5;5H" ESC "[s" ESC "[3");
    AnsiReset();
    EXPECT_EQ(AnsiParser.SequenceBuffer.length, 0);
    EXPECT_EQ(AnsiState.Rendition.AnsiForeground, 7);
    EXPECT_FALSE(AnsiState.Rendition.AnsiBold);
    EXPECT_FALSE(AnsiState.AnsiPending);
    // -1 marks that no position is saved.
    EXPECT_EQ(AnsiState.SavedRow, -1);
    // Had the unfinished "[3" survived, this would complete it to red and draw nothing. Now both
    // characters appear at 5,5, since the reset does not move the cursor.
    Write("1m");
    EXPECT_EQ(Cells(5, 5, 2), "1m");
}

}  // namespace
