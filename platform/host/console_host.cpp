// The host console: its model started, the backend that shows it, and the
// last screen as text for a sysop whose stdout goes elsewhere.
#include "platform/host/console_host.h"

#include <unistd.h>

#include "platform/host/console_backend.h"
#include "platform/host/cp437.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"

namespace {

// The rows up to the last non-blank one, trailing blanks left out, as UTF-8
// lines on stdout.
bool BlankCell(std::uint8_t ch) { return ch == ' ' || ch == 0; }

// Columns of 'row' up to its last non-blank one.
int RowLength(int row) {
    int end = kScreenColumns;
    while (end > 0 && BlankCell(gConsole.chars[row][end - 1])) --end;
    return end;
}

void WriteScreenAsText() {
    int rows = kScreenRows;
    while (rows > 0 && RowLength(rows - 1) == 0) --rows;
    for (int row = 0; row < rows; ++row) {
        char line[kScreenColumns * 3 + 1];
        int n = 0;
        for (int c = 0, end = RowLength(row); c < end; ++c) {
            std::uint8_t ch = gConsole.chars[row][c];
            for (const char* u = Cp437ToUtf8(BlankCell(ch) ? ' ' : ch); *u != '\0'; ++u) line[n++] = *u;
        }
        line[n++] = '\n';
        for (int done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, line + done, static_cast<std::size_t>(n - done));
            if (w <= 0) return;  // a reader gone takes nothing
            done += static_cast<int>(w);
        }
    }
}

}  // namespace

void ConsoleHostStart() {
    ConsoleModelReset();
    ConsoleBackendStart(&gConsole, false);
    ConsoleHostFlush();
}

void ConsoleHostStartHeld() {
    ConsoleModelReset();
    ConsoleBackendStart(&gConsole, true);
}

void ConsoleHostOpenHeld() {
    if (ConsoleBackendOpenHeld()) ConsoleHostFlush();
}

void ConsoleHostLeaveStdio() { ConsoleBackendLeaveStdio(); }

bool ConsoleHostIsTerminal() { return ConsoleBackendIsTerminal(); }

void ConsoleHostRestore() {
    ConsoleBackendClose();
    if (ConsoleBackendTakeScreenAsText() && !EndpointsUseStdio()) WriteScreenAsText();
}

void ConsoleHostPollInput() {
    ConsoleHostOpenHeld();
    TerminalTakeInput();
}

// A release that sleeps wakes for a drawing held for its frame; the next
// release sends it.
void ConsoleHostRelease() {
    ConsoleHostFlush();
    std::int64_t due = gConsole.dirty ? TerminalDrawDueMs() : -1;  // only a dirty model holds a drawing
    if (due >= 0) TerminalWakeForDrawing(due);
    bool slept = HostIdleRelease();
    if (due >= 0) TerminalWakeForDrawing(-1);
    if (slept) TerminalTakeInput();
}
