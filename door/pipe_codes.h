// Output with inline colour codes, as BBS authors write them: |00 to |15
// set the foreground (the PC colours, 8 to 15 bright), |16 to |23 the
// background (black to light gray). A '|' not followed by such a code is
// printed as it stands, so "a|b" and "|99" pass through.
#pragma once

#include "base/text.h"

void PrintPipe(const String& text);
inline void PrintPipe(const char* text) { PrintPipe(MakeText(text)); }
// The same, then the line end PrintLn sends.
void PrintPipeLn(const String& text);
inline void PrintPipeLn(const char* text) { PrintPipeLn(MakeText(text)); }
