// The local ANSI emulator's executor: the commands and runs of characters
// the parser hands it, as console operations (cursor moves, erasures,
// graphic rendition, the control characters). It keeps the pen and the
// saved position.
#pragma once

#include "base/colors.h"
#include "terminal/ansi_command.h"

// The colours and attributes the next character is given.
struct AnsiRendition {
    int AnsiForeground = kLightGray;  // 0-15, 16 added for blinking; may carry the background after a reverse
    int AnsiBackground = kBlack;      // 0-7 normally; the console takes the low three bits
    bool AnsiBold = false;
    bool AnsiBlink = false;
    bool AnsiReverse = false;
};

// The executor's state; its initial values are the ones given here.
struct AnsiStateRecord {
    AnsiRendition Rendition;
    bool AnsiPending = false;  // an attribute change waits to be folded in by the next character
    int SavedRow = -1;         // -1 when nothing is saved
    int SavedColumn = -1;
};

extern AnsiStateRecord AnsiState;

// 7 on 0, no attributes, nothing pending, nothing saved.
void AnsiExecuteReset();
// Runs a command.
void AnsiExecute(const AnsiCall& call);
// Shows characters as they are: runs of glyphs in one console write each,
// the control characters with a meaning (BEL to CR) by their action, each
// with the pen's colours, pending attributes folded in first.
void AnsiShowText(const char* chars, int count);
