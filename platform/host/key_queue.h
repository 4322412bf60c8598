// The console's type-ahead: the local keys waiting to be read, a character
// or 0 then a scan code each.
#pragma once

#include <cstdint>

void ConsoleKeyPush(std::uint8_t key);
void ConsoleKeyPushExtended(std::uint8_t scanCode);
// Keys as the key decoder gives them: a 0 and the scan code after it go in
// as one key.
void ConsoleKeyPushDecoded(const std::uint8_t* keys, int count);
int ConsoleKeyCount();
// The oldest key; only while ConsoleKeyCount() is above 0.
std::uint8_t ConsoleKeyTake();
void ConsoleKeyQueueClear();
