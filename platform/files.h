// Text files, read line by line. The kit writes no file.
#pragma once

#include <cstdint>

#include "base/text.h"

// An open text file; 'slot' names the host's handle, -1 when not open.
struct TextFile {
    int slot = -1;
};

// Opens an existing file for reading; false when it cannot be had.
bool TextFileOpen(TextFile& file, const String& name);
// One line without its end: CR LF, LF or a lone CR end it; the first 255
// characters are kept and the rest of a longer line is skipped.
String TextFileReadLine(TextFile& file);
// True when no line is left (the end of the data, or a Ctrl-Z).
bool TextFileEnd(TextFile& file);
void TextFileClose(TextFile& file);
