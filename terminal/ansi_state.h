// The local ANSI emulator's state and its inner procedures: the parser
// (ansi_parser.cpp) turns bytes into commands, the executor (ansi_execute.cpp)
// turns commands and characters into console operations.
#pragma once

#include <cstdint>

#include "base/colors.h"
#include "base/text.h"

// A pending sequence holds at most 50 characters, ESC counted; the buffer has
// room for one more so that the character that overflows it is shown with it.
constexpr int kSequenceMax = 50;
using SequenceText = Text<kSequenceMax + 1>;

// The colours and attributes the next character is given.
struct AnsiRendition {
    int AnsiForeground = kLightGray;  // 0-15, 16 added for blinking; may carry the background after a reverse
    int AnsiBackground = kBlack;      // 0-7 normally; the console takes the low three bits
    bool AnsiBold = false;
    bool AnsiBlink = false;
    bool AnsiReverse = false;
};

// The whole emulator state; its initial values are the ones given here.
struct AnsiStateRecord {
    // The pending control sequence; its contents are the parser state: empty
    // (ground), ESC alone (escape), or ESC "[" and parameter characters (sequence).
    SequenceText SequenceBuffer;
    AnsiRendition Rendition;
    bool AnsiPending = false;  // an attribute change waits to be folded in by the next character
    int SavedRow = -1;         // -1 when nothing is saved
    int SavedColumn = -1;
    char Final = 0;            // the final byte of the command being run
};

extern AnsiStateRecord AnsiState;

// The commands of the final bytes. The four moves come first: they read one
// count before the position.
enum class AnsiCommand : std::uint8_t {
    None, Up, Down, Right, Left, Position, EraseDisplay, EraseLine, Rendition, Save, Restore,
};

struct AnsiCommandRow {
    char final;
    AnsiCommand command;
};

// Every command letter, once; the parser and the executor both read it.
constexpr AnsiCommandRow kAnsiCommandTable[] = {
    {'A', AnsiCommand::Up},           {'B', AnsiCommand::Down},      {'C', AnsiCommand::Right},
    {'D', AnsiCommand::Left},         {'H', AnsiCommand::Position},  {'f', AnsiCommand::Position},
    {'J', AnsiCommand::EraseDisplay}, {'K', AnsiCommand::EraseLine}, {'m', AnsiCommand::Rendition},
    {'s', AnsiCommand::Save},         {'u', AnsiCommand::Restore},
};

// The command table spread out over every byte, built at compile time.
struct AnsiCommandLookup {
    AnsiCommand command[256];
};

constexpr AnsiCommandLookup BuildAnsiCommandLookup() {
    AnsiCommandLookup lookup{};
    for (const AnsiCommandRow& row : kAnsiCommandTable) lookup.command[static_cast<std::uint8_t>(row.final)] = row.command;
    return lookup;
}

inline constexpr AnsiCommandLookup kAnsiCommandLookup = BuildAnsiCommandLookup();

// The command a final byte runs; None for a byte that ends no command.
constexpr AnsiCommand AnsiCommandOf(std::uint8_t final) { return kAnsiCommandLookup.command[final]; }

// Advances the parser by one character.
void AnsiFeedChar(char ch);
// In the ground state, takes a control sequence that lies whole at the start
// of 'chars' and ends in a command's final byte, with the effect of feeding it
// character by character; returns how many characters it took, 0 for anything
// else.
int AnsiFeedSequence(const char* chars, int count);
// Takes the next numeric parameter off the pending sequence: 0 to 99, or -1.
int NextParameter();
// Runs a command on the pending sequence.
void AnsiExecute(AnsiCommand command);

// Renders one character: pending attributes, colours, control characters.
void LocalPutChar(char ch);
// Renders the leading run of plain glyphs (no ESC, no control character with
// a meaning) as LocalPutChar would one by one, in one console write; returns
// how many characters it took.
int LocalPutGlyphs(const char* chars, int count);
// Shows text that is not a valid sequence, each character through LocalPutChar.
void LocalPutText(const String& text);
// The TAB action: to the next stop of 8, past column 72 to the next row.
void LocalTab();
// The BS action: blanks the character left of the cursor, across row ends.
void LocalBackspace();
