// The local ANSI emulator's state and its inner procedures: the parser
// (ansi_parser.cpp) turns bytes into commands, the renderer (ansi_render.cpp)
// turns commands and characters into console operations.
#pragma once

#include "base/text.h"

// A pending sequence holds at most 50 characters, ESC counted; the buffer has
// room for one more so that the character that overflows it is shown with it.
constexpr int kSequenceMax = 50;
using SequenceText = Text<kSequenceMax + 1>;

// The pending control sequence; its contents are the parser state: empty
// (ground), ESC alone (escape), or ESC "[" and parameter characters (sequence).
extern SequenceText SequenceBuffer;

extern int AnsiForeground;   // 0-15, 16 added for blinking; may carry the background after a reverse
extern int AnsiBackground;   // 0-7 normally; the console takes the low three bits
extern bool AnsiBold;
extern bool AnsiBlink;
extern bool AnsiReverse;
extern bool AnsiPending;     // an attribute change waits to be folded in by the next character
extern int SavedRow;         // -1 when nothing is saved
extern int SavedColumn;

// Advances the parser by one character.
void AnsiFeedChar(char ch);
// Takes the next numeric parameter off the pending sequence: 0 to 99, or -1.
int NextParameter();
// Runs the command of a final letter on the pending sequence.
void AnsiExecute(char letter);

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
