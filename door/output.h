// The author's output verbs: every text goes to the caller and the local
// screen alike, through the one output path (door/output_path.h).
#pragma once

#include "base/text.h"

void Print(const String& text);
template <int N>
void Print(const Text<N>& text) { Print(MakeText(text.chars, text.length)); }
inline void Print(const char* text) { Print(MakeText(text)); }

// The text followed by LF CR, cut to 255 characters as one write.
template <int N>
void PrintLn(const Text<N>& text) {
    String line = MakeText(text.chars, text.length);
    TextAppend(line, "\n\r");
    Print(line);
}
inline void PrintLn(const char* text) { PrintLn(MakeText(text)); }
