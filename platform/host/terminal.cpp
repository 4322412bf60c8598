// Placeholder until the terminal backend lands: always headless.
#include "platform/host/terminal.h"

bool TerminalOpen() { return false; }
void TerminalDraw(const ConsoleModel&) {}
void TerminalBell() {}
void TerminalClose() {}
int TerminalInputFd() { return -1; }
void TerminalTakeInput() {}
int TerminalEscapeDelayMs() { return -1; }
void ConsoleInjectInput(const char* bytes, int count) {
    for (int i = 0; i < count; ++i) ConsoleKeyPush(static_cast<std::uint8_t>(bytes[i]));
}
