// The console model shared by the console operations, the terminal drawing
// and the tests.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/console_cells.h"

// The host's console cells, drawn elsewhere, batched; the window, the
// cursor and the colours are the frame the shared console rules keep.
struct ConsoleModel : ConsoleFrame {
    std::uint8_t chars[kScreenRows][kScreenColumns];
    std::uint8_t attrs[kScreenRows][kScreenColumns];
    bool dirty;          // changed since the last drawing
    long bells;          // bells sounded, for tests
};

extern ConsoleModel gConsole;

// Blank screen in light grey on black, whole-screen window, cursor top-left,
// empty key queue.
void ConsoleModelReset();

// Opens the terminal (or stays headless, as the setting and the descriptors
// decide) and resets the model.
void ConsoleHostStart();
bool ConsoleHostIsTerminal();
// Draws what changed; called at each time-slice release and key wait.
void ConsoleHostFlush();
// Puts the terminal back as it was, the last picture left on it; safe to
// call twice.
void ConsoleHostRestore();
// Takes in whatever local input is there, without waiting.
void ConsoleHostPollInput();

// Keys for the console's queue: a character, or 0 then a scan code.
void ConsoleKeyPush(std::uint8_t key);
void ConsoleKeyPushExtended(std::uint8_t scanCode);
// Bytes as a terminal would send them, decoded like terminal input (tests).
void ConsoleInjectInput(const char* bytes, int count);
