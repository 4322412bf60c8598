// Placeholder until the emulator lands: shows the text as characters.
#include "terminal/local_ansi.h"

#include "platform/console.h"

void AnsiReset() {}
void LocalAnsiWrite(const String& text) { ConsoleWrite(text); }
