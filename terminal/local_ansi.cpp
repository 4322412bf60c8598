// The local ANSI emulator's entry points and its one state for the door run.
#include "terminal/local_ansi.h"

#include "terminal/ansi_state.h"

int AnsiForeground = 7;
int AnsiBackground = 0;
bool AnsiBold = false;
bool AnsiBlink = false;
bool AnsiReverse = false;
bool AnsiPending = false;
int SavedRow = -1;
int SavedColumn = -1;

void AnsiReset() {
    TextClear(SequenceBuffer);
    AnsiForeground = 7;
    AnsiBackground = 0;
    AnsiBold = false;
    AnsiBlink = false;
    AnsiReverse = false;
    AnsiPending = false;
    SavedRow = -1;
    SavedColumn = -1;
}

void LocalAnsiWrite(const String& text) {
    int i = 0;
    while (i < text.length) {
        // Outside a sequence, runs of plain glyphs go to the console in one
        // write; everything else goes through the parser a character at a time.
        int taken = SequenceBuffer.length == 0 ? LocalPutGlyphs(text.chars + i, text.length - i) : 0;
        if (taken > 0) {
            i += taken;
        } else {
            AnsiFeedChar(text.chars[i++]);
        }
    }
}
