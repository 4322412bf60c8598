// The local ANSI emulator's entry points and its one state for the door run.
#include "terminal/local_ansi.h"

#include "terminal/ansi_state.h"

AnsiStateRecord AnsiState;

void AnsiReset() { AnsiState = AnsiStateRecord{}; }

void LocalAnsiWrite(const String& text) {
    int i = 0;
    while (i < text.length) {
        // Outside a sequence, runs of plain glyphs go to the console in one
        // write and whole sequences to their command; everything else goes
        // through the parser a character at a time.
        int taken = 0;
        if (AnsiState.SequenceBuffer.length == 0) {
            taken = LocalPutGlyphs(text.chars + i, text.length - i);
            if (taken == 0) taken = AnsiFeedSequence(text.chars + i, text.length - i);
        }
        if (taken > 0) {
            i += taken;
        } else {
            AnsiFeedChar(text.chars[i++]);
        }
    }
}
