// The sysop's screen in text video memory, the cursor through the BIOS, keys
// through interrupt 16h, the speaker through the timer's channel 2: the cell
// verbs beneath the shared console rules, and the keys and the tone.
#include "platform/console.h"
#include "platform/console_cells.h"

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

ConsoleFrame gScreen;
std::uint16_t gVideo;           // segment of the text screen
std::uint8_t gPendingScan;      // scan code still to be read, 0 when none

std::uint16_t CellOffset(int column, int row) {
    return static_cast<std::uint16_t>(((row - 1) * kScreenColumns + (column - 1)) * 2);
}

std::uint16_t Cell(std::uint8_t ch, std::uint8_t attr) { return static_cast<std::uint16_t>(ch | (attr << 8)); }

}  // namespace

ConsoleFrame& gConsoleFrame = gScreen;

void ConsoleCellPut(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    FarWriteWord(gVideo, CellOffset(column, row), Cell(ch, attr));
}

void ConsoleCellFill(int row, int left, int right, std::uint8_t ch, std::uint8_t attr) {
    if (right < left) return;
    FarFillWords(gVideo, CellOffset(left, row), Cell(ch, attr), static_cast<std::uint16_t>(right - left + 1));
}

void ConsoleCellCopyRow(int to, int from, int left, int right) {
    if (right < left) return;
    FarCopyWords(gVideo, CellOffset(left, to), CellOffset(left, from), static_cast<std::uint16_t>(right - left + 1));
}

void ConsoleCellCursor(int column, int row) {
    DosInterrupt(kBiosVideo, 0x0200, 0, 0, static_cast<std::uint16_t>(((row - 1) << 8) | (column - 1)));
}

// The BIOS sounds it and moves nothing.
void ConsoleCellBell() { DosInterrupt(kBiosVideo, 0x0E00 | kBell); }

void DosConsoleStart() {
    gScreen = kConsoleFrameStart;
    gPendingScan = 0;
    gVideo = kColourVideo;
    if (LowByte(DosInterrupt(kBiosVideo, 0x0F00).ax) == kMonochromeMode) gVideo = kMonochromeVideo;
    // The door starts where DOS left the cursor, on the screen DOS left.
    DosRegs where = DosInterrupt(kBiosVideo, 0x0300);
    int row = HighByte(where.dx) + 1, column = LowByte(where.dx) + 1;
    if (row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns) {
        gScreen.row = row;
        gScreen.column = column;
    }
}

bool ConsoleKeyWaiting() {
    if (gPendingScan != 0) return true;
    return (DosInterrupt(kBiosKeys, 0x0100).flags & kZeroFlag) == 0;
}

// A PC's keyboard never runs out of keys.
bool ConsoleKeysEnded() { return false; }

std::uint8_t ConsoleReadKey() {
    if (gPendingScan != 0) {
        std::uint8_t scan = gPendingScan;
        gPendingScan = 0;
        return scan;
    }
    DosRegs key = DosInterrupt(kBiosKeys, 0x0000);
    std::uint8_t ch = LowByte(key.ax), scan = HighByte(key.ax);
    // E0h with a scan code is a grey key of an enhanced keyboard.
    if ((ch == 0 || ch == 0xE0) && scan != 0) {
        gPendingScan = scan;
        return 0;
    }
    return ch;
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
