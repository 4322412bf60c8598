#include "door/pipe_codes.h"

#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/output.h"

namespace {

constexpr int kFirstBackgroundCode = 16;
constexpr int kLastCode = 23;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code at 'pos' (a '|' and two digits), or -1.
int CodeAt(const String& text, int pos) {
    if (pos + 2 >= text.length || text.chars[pos] != '|') return -1;
    char tens = text.chars[pos + 1];
    char ones = text.chars[pos + 2];
    if (!IsDigit(tens) || !IsDigit(ones)) return -1;
    int code = (tens - '0') * 10 + (ones - '0');
    return code <= kLastCode ? code : -1;
}

}  // namespace

void PrintPipe(const String& text) {
    String run;
    for (int pos = 0; pos < text.length; ++pos) {
        int code = CodeAt(text, pos);
        if (code < 0) {
            TextAppendChar(run, text.chars[pos]);
            continue;
        }
        // What came before the code is shown in the colours it was written in.
        if (run.length > 0) Print(run);
        TextClear(run);
        if (code < kFirstBackgroundCode) {
            // A new foreground resets the attributes: the background comes back.
            SetForeground(code);
            if (DoorState.CurrentBack != 0) SetBackground(DoorState.CurrentBack);
        } else {
            SetBackground(code - kFirstBackgroundCode);
        }
        pos += 2;
    }
    if (run.length > 0) Print(run);
}

void PrintPipeLn(const String& text) {
    PrintPipe(text);
    Print("\n\r");
}
