// The host console: the cell verbs on the 80x25 model, drawn elsewhere,
// batched; the local keys from the queue the terminal input fills.
#include "platform/host/console_model.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host/clock.h"
#include "platform/host/console_backend.h"
#include "platform/host/idle.h"
#include "platform/host/key_decoder.h"
#include "platform/host/key_queue.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"

ConsoleModel gConsole;
ConsoleFrame& gConsoleFrame = gConsole;

void ConsoleCellPut(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    gConsole.chars[row - 1][column - 1] = ch;
    gConsole.attrs[row - 1][column - 1] = attr;
}

void ConsoleCellFill(int row, int left, int right, std::uint8_t ch, std::uint8_t attr) {
    for (int c = left; c <= right; ++c) {
        gConsole.chars[row - 1][c - 1] = ch;
        gConsole.attrs[row - 1][c - 1] = attr;
    }
}

// A block copy of the window's width: scrolling is the costliest thing
// plain text does.
void ConsoleCellCopyRow(int to, int from, int left, int right) {
    if (right < left) return;
    auto width = static_cast<std::size_t>(right - left + 1);
    std::memcpy(&gConsole.chars[to - 1][left - 1], &gConsole.chars[from - 1][left - 1], width);
    std::memcpy(&gConsole.attrs[to - 1][left - 1], &gConsole.attrs[from - 1][left - 1], width);
}

// The cursor is drawn with the cells, at the next flush.
void ConsoleCellCursor(int, int) {
    gConsole.dirty = true;
    HostNoteActivity();
}

// The bell goes out with the next drawing, after what was written before it.
void ConsoleCellBell() {
    ++gConsole.bells;
    TerminalBell();
    gConsole.dirty = true;
    HostNoteActivity();
}

void ConsoleModelReset() {
    static_cast<ConsoleFrame&>(gConsole) = kConsoleFrameStart;
    for (int r = 1; r <= kScreenRows; ++r) ConsoleCellFill(r, 1, kScreenColumns, ' ', ConsoleAttr(gConsole));
    gConsole.bells = 0;
    gConsole.dirty = true;
    ConsoleKeyQueueClear();
    KeyDecoderReset();
}

// The terminal draws only while it is open and taken, at most once a frame:
// headless, this only marks the model drawn; a drawing held for its frame
// keeps the model dirty.
void ConsoleHostFlush() {
    ConsoleBackendOpenHeld();
    if (gConsole.dirty && TerminalDraw(gConsole)) gConsole.dirty = false;
}

void ConsoleHostDrawNow() {
    ConsoleBackendOpenHeld();
    if (!gConsole.dirty) return;
    TerminalDrawNow(gConsole);
    gConsole.dirty = false;
}

bool ConsoleHostWait(int milliseconds) {
    ConsoleHostFlush();
    TerminalWakeForDrawing(TerminalDrawDueMs());
    bool woken = HostIdleWait(milliseconds);
    TerminalWakeForDrawing(-1);
    return woken;
}

bool ConsoleKeysEnded() { return ConsoleKeyCount() == 0 && TerminalKeysEnded(); }

bool ConsoleKeyWaiting() {
    ConsoleBackendOpenHeld();
    if (ConsoleKeyCount() == 0) TerminalTakeInput();
    return ConsoleKeyCount() > 0;
}

std::uint8_t ConsoleReadKey() {
    while (ConsoleKeyCount() == 0) {
        // With the keys gone for good, Enter, so that no wait lasts for ever.
        if (TerminalKeysEnded()) return 13;
        ConsoleHostWait(-1);
        TerminalTakeInput();  // also when nothing fired: a pending ESC may have expired
    }
    return ConsoleKeyTake();
}

// A drawing held for its frame is sent when its frame is up, within the
// pause.
void Pause(int milliseconds) {
    std::int64_t end = ClockSteadyMs() + (milliseconds > 0 ? milliseconds : 0);
    ConsoleHostFlush();
    std::int64_t due = TerminalDrawDueMs();
    if (due >= 0 && due < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(due - ClockSteadyMs()));
        ConsoleHostFlush();
    }
    std::int64_t left = end - ClockSteadyMs();
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void ToneOn(int hertz) {
    (void)hertz;  // a terminal has one bell, whatever the pitch
    ConsoleCellBell();
}

void ToneOff() {}
