// Commands and characters to console operations: cursor moves, erasures,
// graphic rendition and the control characters of the local ANSI emulator.
#include "terminal/ansi_state.h"

#include <cstdint>

#include "platform/console.h"

namespace {

// The four moves come first: they read one count before the position.
enum class AnsiCommand : std::uint8_t { Up, Down, Right, Left, Position, EraseDisplay, EraseLine, Rendition, Save, Restore };

struct CommandRow {
    char letter;
    AnsiCommand command;
};

constexpr CommandRow kCommandTable[] = {
    {'A', AnsiCommand::Up},       {'B', AnsiCommand::Down},         {'C', AnsiCommand::Right},
    {'D', AnsiCommand::Left},     {'H', AnsiCommand::Position},     {'f', AnsiCommand::Position},
    {'J', AnsiCommand::EraseDisplay}, {'K', AnsiCommand::EraseLine}, {'m', AnsiCommand::Rendition},
    {'s', AnsiCommand::Save},     {'u', AnsiCommand::Restore},
};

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

constexpr char kEsc = 27;

constexpr int kBellHertz = 2000;
constexpr int kBellMs = 75;

// The cursor moves of A to D: -1 (no parameter) counts as 1.
int Count() {
    int n = NextParameter();
    return n < 0 ? 1 : n;
}

// The value held to low..high.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Light grey on black, no attributes.
void ResetRendition() {
    AnsiForeground = 7;
    AnsiBackground = 0;
    AnsiBold = false;
    AnsiBlink = false;
    AnsiReverse = false;
}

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
    if (SequenceBuffer.length == 2) ResetRendition();  // ESC "[" with no parameter characters
    for (int n = NextParameter(); n >= 0; n = NextParameter()) {
        const SgrRow& row = kSgrLookup.row[n];
        switch (row.effect) {
            case SgrEffect::Reset: ResetRendition(); break;
            case SgrEffect::Bold: AnsiBold = true; break;
            case SgrEffect::Blink: AnsiBlink = true; break;
            case SgrEffect::Reverse: AnsiReverse = true; break;
            case SgrEffect::Foreground: AnsiForeground = kAnsiToPcColor[n - row.first]; break;
            case SgrEffect::Background: AnsiBackground = kAnsiToPcColor[n - row.first]; break;
            case SgrEffect::PendOnly:
            case SgrEffect::Ignore: break;
        }
        if (row.pending) AnsiPending = true;
    }
}

// Blanks whole rows top to bottom of the screen, whatever the window was;
// the window is the full screen afterwards.
void EraseRows(int top, int bottom, int column, int row) {
    ConsoleSetWindow(1, top, kScreenColumns, bottom);
    ConsoleSetBack(0);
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
            ConsoleSetBack(0);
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
    if (AnsiBold) AnsiForeground |= 8;
    if (AnsiBlink) AnsiForeground |= 16;
    if (AnsiReverse) {
        int fore = AnsiForeground;
        AnsiForeground = AnsiBackground;
        AnsiBackground = fore;
    }
    AnsiPending = false;
}

// What LocalPutChar does with a character.
CharAction ActionOf(std::uint8_t ch) {
    int index = ch - kFirstControl;
    return index >= 0 && index < kControlCount ? kControlTable[index] : CharAction::Glyph;
}

}  // namespace

void AnsiExecute(char letter) {
    AnsiCommand command = AnsiCommand::Rendition;
    bool known = false;
    for (const CommandRow& row : kCommandTable)
        if (row.letter == letter) {
            command = row.command;
            known = true;
            break;
        }
    if (!known) return;
    // The parameter is read before the position: a too-long one is shown as
    // text first, and the move starts from where that text ended.
    int n = command <= AnsiCommand::Left ? Count() : 0;
    int column = ConsoleColumn();
    int row = ConsoleRow();
    switch (command) {
        case AnsiCommand::Up: ConsoleGoto(column, Clamp(row - n, 1, row)); break;
        case AnsiCommand::Down: ConsoleGoto(column, Clamp(row + n, row, kScreenRows)); break;
        case AnsiCommand::Right: ConsoleGoto(Clamp(column + n, column, kScreenColumns), row); break;
        case AnsiCommand::Left: ConsoleGoto(Clamp(column - n, 1, column), row); break;
        case AnsiCommand::Position: {
            int toRow = NextParameter();
            int toColumn = NextParameter();
            if (toRow < 1) toRow = 1;
            if (toColumn < 1) toColumn = 1;
            // Beyond the screen the cursor stays; values are not cut down.
            if (toColumn <= kScreenColumns && toRow <= kScreenRows) ConsoleGoto(toColumn, toRow);
            break;
        }
        case AnsiCommand::EraseDisplay: EraseDisplay(); break;
        case AnsiCommand::EraseLine:
            ConsoleSetBack(0);
            ConsoleClearEol();
            break;
        case AnsiCommand::Rendition: Rendition(); break;
        case AnsiCommand::Save:
            SavedRow = row;
            SavedColumn = column;
            break;
        case AnsiCommand::Restore:
            // A saved position is restored at most once.
            if (SavedRow >= 0) ConsoleGoto(SavedColumn, SavedRow);
            SavedRow = -1;
            SavedColumn = -1;
            break;
    }
}

void LocalPutChar(char ch) {
    if (AnsiPending) FoldPending();
    ConsoleSetFore(AnsiForeground);
    ConsoleSetBack(AnsiBackground);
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
            ConsoleSetBack(0);
            ConsoleWriteChars("\n", 1);
            break;
        case CharAction::Home: ConsoleGoto(1, 1); break;
        case CharAction::FormFeed:
            ConsoleSetBack(0);
            ConsoleClear();
            break;
        case CharAction::Return:
            ConsoleSetBack(0);
            ConsoleWriteChars("\r", 1);
            break;
        case CharAction::Glyph: ConsoleWriteChars(&ch, 1); break;
    }
}

int LocalPutGlyphs(const char* chars, int count) {
    int n = 0;
    while (n < count && chars[n] != kEsc && ActionOf(static_cast<std::uint8_t>(chars[n])) == CharAction::Glyph) ++n;
    if (n == 0) return 0;
    if (AnsiPending) FoldPending();
    ConsoleSetFore(AnsiForeground);
    ConsoleSetBack(AnsiBackground);
    ConsoleWriteChars(chars, n);
    return n;
}

void LocalPutText(const String& text) {
    for (int i = 0; i < text.length; ++i) LocalPutChar(text.chars[i]);
}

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
