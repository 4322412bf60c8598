// The one output path to the caller and the local screen.
#pragma once

#include "base/text.h"

void OutputString(const String& text);

inline void Print(const String& text) { OutputString(text); }
template <int N>
void Print(const Text<N>& text) { OutputString(MakeText(text.chars, text.length)); }
inline void Print(const char* text) { OutputString(MakeText(text)); }

// The text followed by LF CR, cut to 255 characters as one write.
template <int N>
void PrintLn(const Text<N>& text) {
    String line = MakeText(text.chars, text.length);
    TextAppend(line, "\n\r");
    OutputString(line);
}
inline void PrintLn(const char* text) { PrintLn(MakeText(text)); }
