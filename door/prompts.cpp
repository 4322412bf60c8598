/*
 * Asks the door's short questions, taking keys from GetKey, so the sysop's keys and the idle limit
 * work during a prompt too.
 */
#include "door/prompts.h"

#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "platform/keys.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The one of 'keys' that 'key' stands for, or 0.
char Offered(const char* keys, std::uint8_t key) {
    // Both sides are folded to capitals, but the entry itself is returned: with "yN", a typed Y
    // gives 'y'.
    for (const char* k = keys; *k != '\0'; ++k)
        if (Upper(*k) == Upper(static_cast<char>(key))) return *k;
    return 0;
}

}  // namespace

void WipePrompt(int width) {
    Print("\r");
    if (DoorState.GraphicsMode == kAnsiGraphics) {
        ClearToEol();
        return;
    }
    // Without ANSI there is no erase command, so spaces overwrite the prompt and a second CR
    // brings the cursor back.
    String blanks;
    for (int i = 0; i < width; ++i) TextAppendChar(blanks, ' ');
    Print(blanks);
    Print("\r");
}

void PressAnyKey() {
    constexpr const char* kPrompt = "Press any key to continue...";
    Print(kPrompt);
    GetKey();
    WipePrompt(CStringLength(kPrompt));
}

char HotKey(const char* keys) {
    for (;;) {
        char chosen = Offered(keys, GetKey());
        if (chosen == 0) continue;
        // Enter has no character to show; the line end below is its whole echo.
        if (chosen != '\r') Print(MakeText(&chosen, 1));
        Print("\r\n");
        return chosen;
    }
}

bool AskYesNo(const char* question, bool fallback) {
    Print(question);
    Print(fallback ? " (Y/n)? " : " (y/N)? ");
    for (;;) {
        std::uint8_t key = GetKey();
        char c = Upper(static_cast<char>(key));
        // Other keys are dropped without an echo, and the question stays open.
        if (key != kEnter && c != 'Y' && c != 'N') continue;
        bool yes = key == kEnter ? fallback : c == 'Y';
        PrintLn(yes ? "Yes" : "No");
        return yes;
    }
}
