#include "door/split_chat.h"

#include "base/colors.h"
#include "base/helpers.h"
#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/line_chat.h"
#include "door/output.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/multitasker.h"

namespace {

constexpr int kRuleRow = 12;
constexpr int kRuleWidth = 79;
constexpr char kRuleChar = static_cast<char>(205);  // double horizontal line
constexpr int kRuleColor = kBlue;
constexpr int kLabelColumn = 36;
constexpr int kLabelColor = kWhite;

// The rows a pane writes in, the rows it clears when full, and its colour.
struct PaneLayout {
    int firstRow;
    int lastRow;
    int clearFrom;
    int color;
};

constexpr PaneLayout kSysopPane = {1, kRuleRow - 1, 1, kLightCyan};
// Row 13 stays blank; row 25 is the status line's.
constexpr PaneLayout kCallerPane = {kRuleRow + 2, kScreenRows - 1, kRuleRow + 1, kWhite};

constexpr std::uint8_t kFirstShown = 32;
constexpr std::uint8_t kLastShown = 127;  // DEL is shown too

void PrintChar(std::uint8_t key) {
    char ch = static_cast<char>(key);
    Print(MakeText(&ch, 1));
}

void SetColumnFromText(ChatPane& pane) { pane.PaneColumn = static_cast<std::uint8_t>(pane.PaneText.length + 1); }

void CursorToPane(const ChatPane& pane) { CursorTo(pane.PaneColumn, pane.PaneRow); }

// A full pane starts again at its top, showing the word a wrap carried.
void RestartIfFull(ChatPane& pane, const PaneLayout& layout) {
    if (pane.PaneRow <= layout.lastRow) return;
    pane.PaneRow = static_cast<std::uint8_t>(layout.firstRow);
    ClearRows(1, layout.clearFrom, layout.lastRow);
    CursorTo(1, pane.PaneRow);
    Print(pane.PaneText);
    SetColumnFromText(pane);
}

// After a character went into the last column: the unfinished word moves to
// the next row; a row without a space breaks at the edge.
void WordWrap(ChatPane& pane, const PaneLayout& layout, std::uint8_t key) {
    if (key == ' ') {
        TextClear(pane.PaneText);
    } else {
        int space = 0;  // 1-based position of the last space, 0 for none
        for (int p = pane.PaneText.length; p >= 1; --p)
            if (pane.PaneText.chars[p - 1] == ' ') {
                space = p;
                break;
            }
        if (space >= 2) {
            for (int i = space; i <= pane.PaneText.length; ++i) Print("\b \b");
            pane.PaneText = TextSlice(pane.PaneText, space);
            // On the pane's last row the word shows when the pane restarts.
            if (pane.PaneRow < layout.lastRow) {
                Print("\r\n");
                Print(pane.PaneText);
            }
        } else {
            TextClear(pane.PaneText);
        }
    }
    SetColumnFromText(pane);
    ++pane.PaneRow;
}

void PaneKey(ChatPane& pane, const PaneLayout& layout, std::uint8_t key) {
    if (key >= kFirstShown && key <= kLastShown) {
        CursorToPane(pane);
        PrintChar(key);
        TextAppendChar(pane.PaneText, static_cast<char>(key));
        ++pane.PaneColumn;
        if (pane.PaneColumn > kPaneWidth) WordWrap(pane, layout, key);
    } else if (key == kBackspace) {
        // An empty row has nothing to take back: nothing is echoed.
        if (pane.PaneText.length == 0) return;
        // From this pane's own position: the last key may have been the
        // other side's, in the other pane.
        CursorToPane(pane);
        Print("\b \b");
        --pane.PaneText.length;
        --pane.PaneColumn;
    } else if (key == kEnter) {
        // On the last row the line feed would scroll the window (and the
        // rule with it); the next key restarts the pane instead.
        if (pane.PaneRow < layout.lastRow) {
            CursorToPane(pane);
            Print("\r\n");
        }
        ++pane.PaneRow;
        pane.PaneColumn = 1;
        TextClear(pane.PaneText);
    }
}

}  // namespace

void ClearRows(int column, int first, int last) {
    for (int row = first; row <= last; ++row) {
        CursorTo(column, row);
        ClearToEol();
    }
}

void SplitChat() {
    if (DoorState.ChatActive) return;
    if (DoorState.GraphicsMode <= kAsciiGraphics) {
        LineChat();
        ClearScreen();
        DoorState.ChatActive = false;
        return;
    }
    DoorState.ChatActive = true;
    ClearScreen();

    CursorTo(1, kRuleRow);
    SetColors(kRuleColor, kBlack);
    Print(PadRight(String{}, kRuleWidth, kRuleChar));
    SetColors(kLabelColor, kBlack);
    CursorTo(kLabelColumn, kRuleRow);
    Print("[ Chat Mode ]");

    ChatPane sysop = {static_cast<std::uint8_t>(kSysopPane.firstRow), 1, {}};
    ChatPane caller = {static_cast<std::uint8_t>(kCallerPane.firstRow), 1, {}};

    for (;;) {
        // The wait gives up a time slice per pass, as every other wait does.
        while (!KeyWaiting()) GiveUpTimeSlice();
        std::uint8_t key = GetKey();
        bool remote = DoorState.RemoteKey;
        ChatPane& pane = remote ? caller : sysop;
        const PaneLayout& layout = remote ? kCallerPane : kSysopPane;
        SetColors(layout.color, kBlack);
        RestartIfFull(pane, layout);
        PaneKey(pane, layout, key);
        if (key == kEsc && !remote) break;
    }

    ClearScreen();
    DoorState.ChatActive = false;
}
