// The local ANSI emulator's entry points and its one state for the door run.
#include "terminal/local_ansi.h"

#include "terminal/ansi_state.h"

AnsiStateRecord AnsiState;

void AnsiReset() { AnsiState = AnsiStateRecord{}; }

void LocalAnsiWrite(const String& text) {
    int i = 0;
    while (i < text.length) {
        // Outside a sequence, runs of plain glyphs go to the console in one
        // write; everything else goes through the parser a character at a time.
        int taken = AnsiState.SequenceBuffer.length == 0 ? LocalPutGlyphs(text.chars + i, text.length - i) : 0;
        if (taken > 0) {
            i += taken;
        } else {
            AnsiFeedChar(text.chars[i++]);
        }
    }
}
