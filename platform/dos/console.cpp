// The sysop's screen in text video memory, the cursor through the BIOS, keys
// through interrupt 16h, the speaker through the timer's channel 2. The
// window, wrapping and scrolling rules are those of the host's console.
#include "platform/console.h"

#include "platform/dos.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"
#include "platform/ports.h"

namespace {

constexpr std::uint16_t kColourVideo = 0xB800;
constexpr std::uint16_t kMonochromeVideo = 0xB000;
constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint16_t kBiosVideo = 0x10;
constexpr std::uint16_t kBiosKeys = 0x16;
constexpr std::uint8_t kBell = 7;

// Ports of the timer and the speaker gate.
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerChannel2 = 0x42;
constexpr std::uint16_t kSpeakerGate = 0x61;
constexpr std::uint32_t kTimerHertz = 1193182;

struct ConsoleState {
    int left, top, right, bottom;  // window, absolute and 1-based
    int column, row;               // cursor, absolute and 1-based
    std::uint8_t fore, back;
    bool blink;
    std::uint8_t pendingScan;      // scan code still to be read, 0 when none
    std::uint16_t video;           // segment of the text screen
};

ConsoleState gScreen;

std::uint8_t Attr() {
    return static_cast<std::uint8_t>((gScreen.fore & 15) | ((gScreen.back & 7) << 4) | (gScreen.blink ? 0x80 : 0));
}

std::uint16_t CellOffset(int column, int row) {
    return static_cast<std::uint16_t>(((row - 1) * kScreenColumns + (column - 1)) * 2);
}

std::uint16_t Blank() { return static_cast<std::uint16_t>(' ' | (Attr() << 8)); }

void BlankRow(int row, int left, int right) {
    if (right < left) return;
    FarFillWords(gScreen.video, CellOffset(left, row), Blank(), static_cast<std::uint16_t>(right - left + 1));
}

void ShowCursor() {
    DosInterrupt(kBiosVideo, 0x0200, 0, 0,
                 static_cast<std::uint16_t>(((gScreen.row - 1) << 8) | (gScreen.column - 1)));
}

void LineFeed() {
    if (gScreen.row < gScreen.bottom) {
        ++gScreen.row;
        return;
    }
    auto width = static_cast<std::uint16_t>(gScreen.right - gScreen.left + 1);
    for (int r = gScreen.top; r < gScreen.bottom; ++r)
        FarCopyWords(gScreen.video, CellOffset(gScreen.left, r), CellOffset(gScreen.left, r + 1), width);
    BlankRow(gScreen.bottom, gScreen.left, gScreen.right);
}

void PutGlyph(std::uint8_t ch) {
    FarWriteWord(gScreen.video, CellOffset(gScreen.column, gScreen.row), static_cast<std::uint16_t>(ch | (Attr() << 8)));
    if (++gScreen.column > gScreen.right) {
        gScreen.column = gScreen.left;
        LineFeed();
    }
}

}  // namespace

void DosConsoleStart() {
    gScreen = ConsoleState{1, 1, kScreenColumns, kScreenRows, 1, 1, 7, 0, false, 0, kColourVideo};
    if (LowByte(DosInterrupt(kBiosVideo, 0x0F00).ax) == kMonochromeMode) gScreen.video = kMonochromeVideo;
    // The door starts where DOS left the cursor, on the screen DOS left.
    DosRegs where = DosInterrupt(kBiosVideo, 0x0300);
    int row = HighByte(where.dx) + 1, column = LowByte(where.dx) + 1;
    if (row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns) {
        gScreen.row = row;
        gScreen.column = column;
    }
}

void ConsoleSetWindow(int left, int top, int right, int bottom) {
    if (left > right || top > bottom || left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
    gScreen.left = left;
    gScreen.top = top;
    gScreen.right = right;
    gScreen.bottom = bottom;
    gScreen.column = left;
    gScreen.row = top;
    ShowCursor();
}

void ConsoleGoto(int column, int row) {
    if (column < 1 || row < 1) return;
    int c = gScreen.left + column - 1;
    int r = gScreen.top + row - 1;
    if (c > gScreen.right || r > gScreen.bottom) return;
    gScreen.column = c;
    gScreen.row = r;
    ShowCursor();
}

int ConsoleColumn() { return gScreen.column - gScreen.left + 1; }

int ConsoleRow() { return gScreen.row - gScreen.top + 1; }

void ConsoleClear() {
    for (int r = gScreen.top; r <= gScreen.bottom; ++r) BlankRow(r, gScreen.left, gScreen.right);
    gScreen.column = gScreen.left;
    gScreen.row = gScreen.top;
    ShowCursor();
}

void ConsoleClearEol() { BlankRow(gScreen.row, gScreen.column, gScreen.right); }

void ConsoleSetFore(int color) {
    gScreen.fore = static_cast<std::uint8_t>(color & 15);
    gScreen.blink = (color & 0xF0) != 0;
}

void ConsoleSetBack(int color) { gScreen.back = static_cast<std::uint8_t>(color & 7); }

void ConsoleWriteChars(const char* chars, int count) {
    for (int i = 0; i < count; ++i) {
        auto ch = static_cast<std::uint8_t>(chars[i]);
        switch (ch) {
            case kBell:
                DosInterrupt(kBiosVideo, 0x0E00 | kBell);  // the BIOS sounds it and moves nothing
                break;
            case 8:  // BS: left, erasing nothing
                if (gScreen.column > gScreen.left) --gScreen.column;
                break;
            case 10:  // LF
                LineFeed();
                break;
            case 13:  // CR
                gScreen.column = gScreen.left;
                break;
            default:
                PutGlyph(ch);
                break;
        }
    }
    if (count > 0) ShowCursor();
}

bool ConsoleKeyWaiting() {
    if (gScreen.pendingScan != 0) return true;
    return (DosInterrupt(kBiosKeys, 0x0100).flags & kZeroFlag) == 0;
}

// A PC's keyboard never runs out of keys.
bool ConsoleKeysEnded() { return false; }

std::uint8_t ConsoleReadKey() {
    if (gScreen.pendingScan != 0) {
        std::uint8_t scan = gScreen.pendingScan;
        gScreen.pendingScan = 0;
        return scan;
    }
    DosRegs key = DosInterrupt(kBiosKeys, 0x0000);
    std::uint8_t ch = LowByte(key.ax), scan = HighByte(key.ax);
    // E0h with a scan code is a grey key of an enhanced keyboard.
    if ((ch == 0 || ch == 0xE0) && scan != 0) {
        gScreen.pendingScan = scan;
        return 0;
    }
    return ch;
}

String ConsoleReadLine() {
    String line;
    for (;;) {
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

void ToneOn(int hertz) {
    if (hertz < 20) hertz = 20;  // below this the divisor no longer fits 16 bits
    auto divisor = static_cast<std::uint16_t>(kTimerHertz / static_cast<std::uint32_t>(hertz));
    PortOut(kTimerControl, 0xB6);  // channel 2, both bytes, square wave
    PortOut(kTimerChannel2, LowByte(divisor));
    PortOut(kTimerChannel2, HighByte(divisor));
    PortOut(kSpeakerGate, static_cast<std::uint8_t>(PortIn(kSpeakerGate) | 3));
}

void ToneOff() { PortOut(kSpeakerGate, static_cast<std::uint8_t>(PortIn(kSpeakerGate) & ~3)); }
