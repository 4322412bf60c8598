// The local ANSI emulator: renders what an ANSI caller's terminal shows.
#pragma once

#include "base/text.h"

// Gives the emulator its initial state: 7 on 0, no attributes, nothing
// pending, nothing saved.
void AnsiReset();
// Renders a string on the local console as an ANSI terminal would; a
// sequence may continue in the next string.
void LocalAnsiWrite(const String& text);
// The same for one character, the parser taking it alone.
void AnsiFeedChar(char ch);
