// The BBS's drop file: its lines, kept by number, and the caller's details
// taken from them as the definitions say.
#pragma once

#include <cstdint>

#include "base/text.h"

// Each line is kept to this many characters.
constexpr int kDropLineWidth = 80;
// Lines past the last one a line number can name are not kept.
constexpr int kDropLinesMax = 32767;

// One drop-file line; its characters follow the record in the same heap block.
struct DropLineEntry {
    DropLineEntry* next;
    std::uint8_t length;
};

// Empties the store without giving its memory back (start-up, and tests
// that reset the heap afterwards).
void DropReset();
// Fills the store from the named file, unless it already holds lines; stops
// at the last line that memory holds. False when memory ran out before the
// file's end.
bool DropLoad(const String& path);
// Whether the last load stopped for lack of memory, and the bytes the lines
// not stored asked for then.
bool DropCutShort();
std::size_t DropMissingBytes();
// Line n (from 1); empty text for 0, negatives and lines past the end.
String DropLine(std::int16_t n);
// Line n as a number; a missing line, a non-number and -1 give 0.
std::int32_t DropLineInt(std::int16_t n);
// 1 when line n says yes (a yes word, "GR" or a number above 0), else 0.
bool DropLineYesNo(std::int16_t n);
// Line n as a connect speed: a number, or the number it starts with
// ("28800 BAUD,N,8,1"); 0 when there is none.
std::int32_t DropLineSpeed(std::int16_t n);
// The number of lines held.
int DropLineCount();
// Gives every line's memory back and leaves the store empty.
void DropFree();
// Reads the definitions and the drop file and fills the caller's details.
void LoadDropFile();

// What the drop file says of the caller's line, where its definitions name
// the lines (CommType and CommHandle, as DOOR32.SYS has them): the comm type,
// 0 local, 1 serial, 2 telnet, or -1 when not given; the handle, an inherited
// descriptor, -1 for the caller on standard input and output, or
// kDropNoHandle when not given.
constexpr std::int32_t kDropNoHandle = -2;
std::int16_t DropCommType();
std::int32_t DropCommHandle();
