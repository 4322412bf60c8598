// The console model shared by the console operations, the terminal drawing
// and the tests.
#pragma once

#include <cstdint>

#include "platform/console.h"

// Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
struct ConsoleModel {
    std::uint8_t chars[kScreenRows][kScreenColumns];
    std::uint8_t attrs[kScreenRows][kScreenColumns];
    // Window and cursor in absolute screen coordinates, 1-based.
    int left, top, right, bottom;
    int column, row;
    std::uint8_t fore;   // 0-15
    std::uint8_t back;   // 0-7
    bool blink;
    bool dirty;          // changed since the last drawing
    long bells;          // bells sounded, for tests
};

extern ConsoleModel gConsole;

constexpr std::uint8_t ConsoleAttr(const ConsoleModel& m) {
    return static_cast<std::uint8_t>((m.fore & 15) | ((m.back & 7) << 4) | (m.blink ? 0x80 : 0));
}

// Blank screen in light grey on black, whole-screen window, cursor top-left,
// empty key queue.
void ConsoleModelReset();

// Opens the terminal (or stays headless, as the setting and the descriptors
// decide) and resets the model.
void ConsoleHostStart();
bool ConsoleHostIsTerminal();
// A caller took stdin and stdout after the console opened: the console
// gives them up and stays headless with no local keys.
void ConsoleHostLeaveStdio();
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
