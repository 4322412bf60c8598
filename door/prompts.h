// The prompts every door asks: a pause, a hot key, yes or no.
#pragma once

#include <cstdint>

// "Press any key to continue..." until a key comes; the prompt is then
// wiped from its row.
void PressAnyKey();
// Waits for one of 'keys' (letters without regard to case) and returns it
// as written in 'keys'; Enter counts when 'keys' holds '\r'. The key is
// echoed, then a line end.
char HotKey(const char* keys);
// 'question' then " (Y/n)? " or " (y/N)? ", the capital the answer Enter
// gives; echoes Yes or No.
bool AskYesNo(const char* question, bool fallback);
// Takes a prompt of 'width' characters off the row the cursor is on and
// leaves the cursor at the row's start.
void WipePrompt(int width);
