// The local ANSI emulator: renders what an ANSI caller's terminal shows.
#pragma once

#include "base/text.h"

void AnsiReset();
void LocalAnsiWrite(const String& text);
