#include "door/line_chat.h"

#include "base/colors.h"
#include "base/text.h"
#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

constexpr int kOpeningColor = kLightRed;
constexpr int kSysopColor = kLightBlue;
constexpr int kCallerColor = kYellow;
// A key that leaves the cursor at this column or beyond breaks the row.
constexpr int kWrapAt = 76;

void PrintKey(std::uint8_t key) {
    char ch = static_cast<char>(key);
    Print(MakeText(&ch, 1));
}

}  // namespace

void LineChat() {
    if (DoorState.ChatActive) return;
    DoorState.ChatActive = true;

    PrintLn("");
    SetForeground(kOpeningColor);
    PrintLn("Chat mode enabled. ESC exits.");
    SetForeground(kSysopColor);

    bool previousRemote = false;
    int wrapColumn = 0;  // column just after the row's last space, 0 for none yet
    String currentWord;  // typed since that space or the row's start

    std::uint8_t key = 0;
    while (key != kEsc) {
        key = GetKey();
        // The colour goes out only when the typist changes.
        if (DoorState.RemoteKey != previousRemote) {
            SetForeground(DoorState.RemoteKey ? kCallerColor : kSysopColor);
            previousRemote = DoorState.RemoteKey;
        }
        // The closing ESC is not echoed: a terminal would take it, and the
        // colour command after it, as the start of one escape sequence.
        if (key != kEsc) PrintKey(key);

        if (key == kBackspace) {
            Print(" \b");
            if (currentWord.length > 0) --currentWord.length;
        } else if (key == kEnter) {
            Print("\n");
            wrapColumn = 0;
            TextClear(currentWord);
        } else if (key == ' ') {
            wrapColumn = ConsoleColumn();
            TextClear(currentWord);
        } else {
            TextAppendChar(currentWord, static_cast<char>(key));
        }

        if (ConsoleColumn() >= kWrapAt) {
            if (wrapColumn == 0) {
                PrintLn("");
            } else {
                // The unfinished word leaves this row and starts the next.
                while (ConsoleColumn() > wrapColumn) Print("\b \b");
                PrintLn("");
                Print(currentWord);
                wrapColumn = 0;
            }
        }
    }

    // The chat's colour calls recorded the last side's colour; the door goes
    // on in it, on the background it had.
    SetColors(DoorState.CurrentFore, DoorState.CurrentBack);
    DoorState.ChatActive = false;
    PrintLn("Chat has been Ended.");
}
