// The sysop's screen, keyboard and speaker: an 80x25 colour text screen.
// Coordinates are 1-based and relative to the current window.
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

void ConsoleSetWindow(int left, int top, int right, int bottom);
void ConsoleGoto(int column, int row);
int ConsoleColumn();
int ConsoleRow();
void ConsoleClear();
void ConsoleClearEol();
void ConsoleSetFore(int color);
void ConsoleSetBack(int color);
void ConsoleWriteChars(const char* chars, int count);

template <int N>
void ConsoleWrite(const Text<N>& t) { ConsoleWriteChars(t.chars, t.length); }
inline void ConsoleWrite(const char* s) { ConsoleWriteChars(s, CStringLength(s)); }

template <int N>
void ConsoleWriteLine(const Text<N>& t) { ConsoleWriteChars(t.chars, t.length); ConsoleWriteChars("\r\n", 2); }
inline void ConsoleWriteLine(const char* s) { ConsoleWriteChars(s, CStringLength(s)); ConsoleWriteChars("\r\n", 2); }

// A local key is waiting, or the scan code of an extended key is still to be read.
bool ConsoleKeyWaiting();
// The local keys are gone for good: none is queued and none can ever come
// (the key source reached its end, hung up, or there was none).
bool ConsoleKeysEnded();
// Waits for a key; 0 for a key without a character, whose scan code comes
// next; Enter once the local keys are gone for good.
std::uint8_t ConsoleReadKey();
// A line typed on the local keyboard, echoed, at most 126 characters; what
// was typed so far once the local keys are gone for good.
String ConsoleReadLine();

constexpr int kReadLineMax = 126;

void Pause(int milliseconds);
void ToneOn(int hertz);
void ToneOff();
