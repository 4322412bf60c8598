// Commands and characters to console operations: cursor moves, erasures,
// graphic rendition and the control characters of the local ANSI emulator.
#include "terminal/ansi_execute.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/keys.h"

namespace {

enum class SgrEffect : std::uint8_t { Ignore, Reset, Bold, Blink, Reverse, Foreground, Background, PendOnly };

struct SgrRow {
    std::uint8_t first, last;
    SgrEffect effect;
    bool pending;  // the change waits to be folded in by the next character
};

constexpr SgrRow kSgrTable[] = {
    {0, 0, SgrEffect::Reset, false},
    {1, 1, SgrEffect::Bold, true},
    {5, 5, SgrEffect::Blink, true},
    {7, 7, SgrEffect::Reverse, true},
    {30, 37, SgrEffect::Foreground, true},
    {38, 39, SgrEffect::PendOnly, true},
    {40, 47, SgrEffect::Background, true},
};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr int kAnsiToPcColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class CharAction : std::uint8_t { Glyph, Bell, Backspace, Tab, LineFeed, Home, FormFeed, Return };

// The control characters with a meaning of their own, BEL (7) to CR (13);
// every other character is a glyph.
constexpr std::uint8_t kFirstControl = 7;
constexpr CharAction kControlTable[] = {
    CharAction::Bell, CharAction::Backspace, CharAction::Tab, CharAction::LineFeed,
    CharAction::Home, CharAction::FormFeed,  CharAction::Return,
};
constexpr int kControlCount = static_cast<int>(sizeof kControlTable / sizeof kControlTable[0]);

constexpr int kBellHertz = 2000;
constexpr int kBellMs = 75;

// The parameters of the command being run, read in turn.
struct ParameterReader {
    const AnsiCall* call = nullptr;
    int next = 0;
    bool restShown = false;
};
ParameterReader gParameters;

void LocalPutChar(char ch);

// The next parameter, -1 past the last; reaching one that is too long shows
// the rest of the sequence as text first.
int NextParameter() {
    ParameterReader& p = gParameters;
    if (p.next < p.call->count) return p.call->values[p.next++];
    if (p.call->tooLong && !p.restShown) {
        p.restShown = true;
        AnsiShowText(p.call->rest, p.call->restLength);
    }
    return -1;
}

// The cursor moves of A to D: -1 (no parameter) counts as 1.
int Count() {
    int n = NextParameter();
    return n < 0 ? 1 : n;
}

// The value held to low..high.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The SGR table spread out over every parameter value, 0 to 99.
constexpr int kParameterValues = 100;

struct SgrLookup {
    SgrRow row[kParameterValues];
};

// Fills the lookup from the table; values it does not name are ignored.
constexpr SgrLookup BuildSgrLookup() {
    SgrLookup lookup{};
    for (int n = 0; n < kParameterValues; ++n) {
        lookup.row[n] = SgrRow{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), SgrEffect::Ignore, false};
        for (const SgrRow& row : kSgrTable)
            if (n >= row.first && n <= row.last) {
                lookup.row[n] = row;
                break;
            }
    }
    return lookup;
}

constexpr SgrLookup kSgrLookup = BuildSgrLookup();

// Select graphic rendition: every parameter of the sequence in turn.
void Rendition() {
    AnsiRendition& pen = AnsiState.Rendition;
    if (gParameters.call->bare) pen = {};  // ESC "[" with no parameter characters
    for (int n = NextParameter(); n >= 0; n = NextParameter()) {
        const SgrRow& row = kSgrLookup.row[n];
        switch (row.effect) {
            case SgrEffect::Reset: pen = {}; break;
            case SgrEffect::Bold: pen.AnsiBold = true; break;
            case SgrEffect::Blink: pen.AnsiBlink = true; break;
            case SgrEffect::Reverse: pen.AnsiReverse = true; break;
            case SgrEffect::Foreground: pen.AnsiForeground = kAnsiToPcColor[n - row.first]; break;
            case SgrEffect::Background: pen.AnsiBackground = kAnsiToPcColor[n - row.first]; break;
            case SgrEffect::PendOnly:
            case SgrEffect::Ignore: break;
        }
        if (row.pending) AnsiState.AnsiPending = true;
    }
}

// Cursor position: row, then column, each 1 when left out.
void Position() {
    int toRow = NextParameter();
    int toColumn = NextParameter();
    if (toRow < 1) toRow = 1;
    if (toColumn < 1) toColumn = 1;
    // Beyond the screen the cursor stays; values are not cut down.
    if (toColumn <= kScreenColumns && toRow <= kScreenRows) ConsoleGoto(toColumn, toRow);
}

// Blanks whole rows top to bottom of the screen, whatever the window was;
// the window is the full screen afterwards.
void EraseRows(int top, int bottom, int column, int row) {
    ConsoleSetWindow(1, top, kScreenColumns, bottom);
    ConsoleSetBack(kBlack);
    ConsoleClear();
    ConsoleSetWindow(1, 1, kScreenColumns, kScreenRows);
    ConsoleGoto(column, row);
}

// Erase display: 2 the window, 0 the rows from the cursor down, 1 the rows up to it.
void EraseDisplay() {
    int n = NextParameter();
    int column = ConsoleColumn();
    int row = ConsoleRow();
    switch (n) {
        case 2:
            ConsoleSetBack(kBlack);
            ConsoleClear();
            break;
        case 0:
            EraseRows(row, kScreenRows, column, row);
            break;
        case 1:
            EraseRows(1, row, column, row);
            break;
        default:
            break;
    }
}

// Bold and blink are folded into the stored colours and reverse exchanges
// them, once per attribute change; nothing undoes it but a new colour or reset.
void FoldPending() {
    AnsiRendition& pen = AnsiState.Rendition;
    if (pen.AnsiBold) pen.AnsiForeground |= kBrightColor;
    if (pen.AnsiBlink) pen.AnsiForeground |= kBlinkColor;
    if (pen.AnsiReverse) {
        int fore = pen.AnsiForeground;
        pen.AnsiForeground = pen.AnsiBackground;
        pen.AnsiBackground = fore;
    }
    AnsiState.AnsiPending = false;
}

// What LocalPutChar does with a character.
constexpr CharAction ActionOf(std::uint8_t ch) {
    int index = ch - kFirstControl;
    return index >= 0 && index < kControlCount ? kControlTable[index] : CharAction::Glyph;
}

// The characters that go to the console as they are: no control character
// with a meaning.
constexpr bool Plain(std::uint8_t ch) { return ActionOf(ch) == CharAction::Glyph; }

// The next character's colours onto the console, pending attributes first.
void TakeRendition() {
    if (AnsiState.AnsiPending) FoldPending();
    ConsoleSetFore(AnsiState.Rendition.AnsiForeground);
    ConsoleSetBack(AnsiState.Rendition.AnsiBackground);
}

// The TAB action: to the next stop of 8, past column 72 to the next row.
void LocalTab() {
    int c = ConsoleColumn();
    if (c < kScreenColumns) {
        do ++c;
        while (c % 8 != 0);
    }
    if (c == kScreenColumns) c = 1;
    ConsoleGoto(c, ConsoleRow());
    if (c == 1) ConsoleWriteLine("");
}

// The BS action: blanks the character left of the cursor, across row ends.
void LocalBackspace() {
    int column = ConsoleColumn();
    int row = ConsoleRow();
    if (column > 1) {
        ConsoleWriteChars("\b \b", 3);
    } else if (row > 1) {
        ConsoleGoto(kScreenColumns, row - 1);
        ConsoleWriteChars(" ", 1);
        ConsoleGoto(kScreenColumns, row - 1);
    }
}

// Renders one character: pending attributes, colours, control characters.
void LocalPutChar(char ch) {
    TakeRendition();
    switch (ActionOf(static_cast<std::uint8_t>(ch))) {
        case CharAction::Bell:
            ToneOn(kBellHertz);
            Pause(kBellMs);
            ToneOff();
            break;
        case CharAction::Backspace: LocalBackspace(); break;
        case CharAction::Tab: LocalTab(); break;
        case CharAction::LineFeed:
            // A row scrolled in at the bottom is black.
            ConsoleSetBack(kBlack);
            ConsoleWriteChars("\n", 1);
            break;
        case CharAction::Home: ConsoleGoto(1, 1); break;
        case CharAction::FormFeed:
            ConsoleSetBack(kBlack);
            ConsoleClear();
            break;
        case CharAction::Return:
            ConsoleSetBack(kBlack);
            ConsoleWriteChars("\r", 1);
            break;
        case CharAction::Glyph: ConsoleWriteChars(&ch, 1); break;
    }
}

}  // namespace

AnsiStateRecord AnsiState;

void AnsiExecuteReset() { AnsiState = AnsiStateRecord{}; }

void AnsiExecute(const AnsiCall& call) {
    AnsiCommand command = call.command;
    if (command == AnsiCommand::None) return;
    gParameters = ParameterReader{&call, 0, false};
    // The parameter is read before the position: a too-long one is shown as
    // text first, and the move starts from where that text ended.
    // Only the moves and the save read the position.
    int n = command <= AnsiCommand::Left ? Count() : 0;
    bool readsPosition = command <= AnsiCommand::Left || command == AnsiCommand::Save;
    int column = readsPosition ? ConsoleColumn() : 0;
    int row = readsPosition ? ConsoleRow() : 0;
    switch (command) {
        case AnsiCommand::Up: ConsoleGoto(column, Clamp(row - n, 1, row)); break;
        case AnsiCommand::Down: ConsoleGoto(column, Clamp(row + n, row, kScreenRows)); break;
        case AnsiCommand::Right: ConsoleGoto(Clamp(column + n, column, kScreenColumns), row); break;
        case AnsiCommand::Left: ConsoleGoto(Clamp(column - n, 1, column), row); break;
        case AnsiCommand::Position: Position(); break;
        case AnsiCommand::EraseDisplay: EraseDisplay(); break;
        case AnsiCommand::EraseLine:
            ConsoleSetBack(kBlack);
            ConsoleClearEol();
            break;
        case AnsiCommand::Rendition: Rendition(); break;
        case AnsiCommand::Save:
            AnsiState.SavedRow = row;
            AnsiState.SavedColumn = column;
            break;
        case AnsiCommand::Restore:
            // A saved position is restored at most once.
            if (AnsiState.SavedRow >= 0) ConsoleGoto(AnsiState.SavedColumn, AnsiState.SavedRow);
            AnsiState.SavedRow = -1;
            AnsiState.SavedColumn = -1;
            break;
        case AnsiCommand::None: break;
    }
}

void AnsiShowText(const char* chars, int count) {
    int i = 0;
    while (i < count) {
        int n = 0;
        while (i + n < count && Plain(static_cast<std::uint8_t>(chars[i + n]))) ++n;
        if (n == 0) {
            LocalPutChar(chars[i++]);
            continue;
        }
        TakeRendition();
        ConsoleWriteChars(chars + i, n);
        i += n;
    }
}
