// The console operations, all on the 80x25 cell model; drawing happens
// elsewhere, batched.
#include "platform/host/console_host.h"
#include "platform/host/idle.h"
#include "platform/host/key_decoder.h"
#include "platform/host/sysop_terminal.h"

#include <chrono>
#include <cstring>
#include <thread>

ConsoleModel gConsole;

namespace {

constexpr int kKeyQueueSize = 1024;

std::uint8_t gKeys[kKeyQueueSize];
int gKeyHead = 0;  // next to read
int gKeyCount = 0;

void Changed() {
    gConsole.dirty = true;
    HostNoteActivity();
}

void BlankRow(int row, int left, int right) {
    std::uint8_t attr = ConsoleAttr(gConsole);
    for (int c = left; c <= right; ++c) {
        gConsole.chars[row - 1][c - 1] = ' ';
        gConsole.attrs[row - 1][c - 1] = attr;
    }
}

// One row down; at the window's bottom row the window scrolls up instead.
void LineFeed() {
    if (gConsole.row < gConsole.bottom) {
        ++gConsole.row;
        return;
    }
    // Row by row, a block copy of the window's width: scrolling is the
    // costliest thing plain text does.
    std::size_t width = static_cast<std::size_t>(gConsole.right - gConsole.left + 1);
    for (int r = gConsole.top; r < gConsole.bottom; ++r) {
        std::memcpy(&gConsole.chars[r - 1][gConsole.left - 1], &gConsole.chars[r][gConsole.left - 1], width);
        std::memcpy(&gConsole.attrs[r - 1][gConsole.left - 1], &gConsole.attrs[r][gConsole.left - 1], width);
    }
    BlankRow(gConsole.bottom, gConsole.left, gConsole.right);
}

void PutGlyph(std::uint8_t ch) {
    gConsole.chars[gConsole.row - 1][gConsole.column - 1] = ch;
    gConsole.attrs[gConsole.row - 1][gConsole.column - 1] = ConsoleAttr(gConsole);
    if (++gConsole.column > gConsole.right) {
        gConsole.column = gConsole.left;
        LineFeed();
    }
}

}  // namespace

void ConsoleModelReset() {
    gConsole.left = 1;
    gConsole.top = 1;
    gConsole.right = kScreenColumns;
    gConsole.bottom = kScreenRows;
    gConsole.fore = 7;
    gConsole.back = 0;
    gConsole.blink = false;
    for (int r = 1; r <= kScreenRows; ++r) BlankRow(r, 1, kScreenColumns);
    gConsole.column = 1;
    gConsole.row = 1;
    gConsole.bells = 0;
    gConsole.dirty = true;
    gKeyHead = 0;
    gKeyCount = 0;
    KeyDecoderReset();
}

void ConsoleSetWindow(int left, int top, int right, int bottom) {
    if (left > right || top > bottom || left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
    gConsole.left = left;
    gConsole.top = top;
    gConsole.right = right;
    gConsole.bottom = bottom;
    gConsole.column = left;
    gConsole.row = top;
    Changed();
}

void ConsoleGoto(int column, int row) {
    if (column < 1 || row < 1) return;
    int c = gConsole.left + column - 1;
    int r = gConsole.top + row - 1;
    if (c > gConsole.right || r > gConsole.bottom) return;
    gConsole.column = c;
    gConsole.row = r;
    Changed();
}

int ConsoleColumn() { return gConsole.column - gConsole.left + 1; }

int ConsoleRow() { return gConsole.row - gConsole.top + 1; }

void ConsoleClear() {
    for (int r = gConsole.top; r <= gConsole.bottom; ++r) BlankRow(r, gConsole.left, gConsole.right);
    gConsole.column = gConsole.left;
    gConsole.row = gConsole.top;
    Changed();
}

void ConsoleClearEol() {
    BlankRow(gConsole.row, gConsole.column, gConsole.right);
    Changed();
}

void ConsoleSetFore(int color) {
    gConsole.fore = static_cast<std::uint8_t>(color & 15);
    gConsole.blink = (color & 0xF0) != 0;
}

void ConsoleSetBack(int color) { gConsole.back = static_cast<std::uint8_t>(color & 7); }

void ConsoleWriteChars(const char* chars, int count) {
    for (int i = 0; i < count; ++i) {
        auto ch = static_cast<std::uint8_t>(chars[i]);
        switch (ch) {
            case 7:  // BEL
                ++gConsole.bells;
                TerminalBell();
                break;
            case 8:  // BS: left, erasing nothing
                if (gConsole.column > gConsole.left) --gConsole.column;
                break;
            case 10:  // LF
                LineFeed();
                break;
            case 13:  // CR
                gConsole.column = gConsole.left;
                break;
            default:
                PutGlyph(ch);
                break;
        }
    }
    if (count > 0) Changed();
}

void ConsoleKeyPush(std::uint8_t key) {
    if (gKeyCount == kKeyQueueSize) return;  // a full type-ahead drops keys, as a PC beeps and drops
    gKeys[(gKeyHead + gKeyCount) % kKeyQueueSize] = key;
    ++gKeyCount;
    HostNoteActivity();
}

void ConsoleKeyPushExtended(std::uint8_t scanCode) {
    if (gKeyCount > kKeyQueueSize - 2) return;  // the pair goes in whole or not at all
    ConsoleKeyPush(0);
    ConsoleKeyPush(scanCode);
}

bool ConsoleKeysEnded() { return gKeyCount == 0 && TerminalKeysEnded(); }

bool ConsoleKeyWaiting() {
    if (gKeyCount == 0) ConsoleHostPollInput();
    return gKeyCount > 0;
}

std::uint8_t ConsoleReadKey() {
    while (gKeyCount == 0) {
        // With the keys gone for good, Enter, so that no wait lasts for ever.
        if (TerminalKeysEnded()) return 13;
        ConsoleHostFlush();
        HostIdleWait(-1);
    }
    std::uint8_t key = gKeys[gKeyHead];
    gKeyHead = (gKeyHead + 1) % kKeyQueueSize;
    --gKeyCount;
    HostNoteActivity();
    return key;
}

String ConsoleReadLine() {
    String line;
    for (;;) {
        // A line that can never be ended is taken as it stands.
        if (gKeyCount == 0 && TerminalKeysEnded()) {
            ConsoleWrite("\r\n");
            return line;
        }
        std::uint8_t key = ConsoleReadKey();
        if (key == 0) {
            ConsoleReadKey();  // the scan code of a key without a character
            continue;
        }
        if (key == 13) {
            ConsoleWrite("\r\n");
            return line;
        }
        if (key == 8) {
            if (line.length > 0) {
                --line.length;
                ConsoleWrite("\b \b");
            }
        } else if (key == 27) {
            while (line.length > 0) {
                --line.length;
                ConsoleWrite("\b \b");
            }
        } else if (key >= 32 && key != 127) {
            if (line.length < kReadLineMax) {
                TextAppendChar(line, static_cast<char>(key));
                ConsoleWriteChars(reinterpret_cast<const char*>(&key), 1);
            }
        }
    }
}

void Pause(int milliseconds) {
    ConsoleHostFlush();
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ToneOn(int hertz) {
    (void)hertz;  // a terminal has one bell, whatever the pitch
    ++gConsole.bells;
    TerminalBell();
}

void ToneOff() {}
