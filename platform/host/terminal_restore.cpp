// Putting the sysop's terminal back as it was found, with the door's last
// picture left on the normal screen.
#include "platform/host/terminal_restore.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include <curses.h>
#include <term.h>  // last: it defines lower-case macros (lines, columns,
                   // bell, ...), and no name below may be one of them

TerminalKept gTerminalKept;
volatile sig_atomic_t gTerminalTaken = 0;
volatile sig_atomic_t gTerminalRestorePending = 0;

namespace {

constexpr int kPictureBufferMax = 2048;

// Writes all of 'bytes' to 'fd'; async-signal-safe.
void WriteAllTo(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Moves the picture's cells into a buffer and out through write() alone.
struct PictureWriter {
    char bytes[kPictureBufferMax];
    int length = 0;

    void Put(const char* s, int count) {
        if (length + count > kPictureBufferMax) Flush();
        std::memcpy(bytes + length, s, static_cast<std::size_t>(count));
        length += count;
    }
    void Flush() {
        WriteAllTo(gTerminalKept.outFd, bytes, static_cast<std::size_t>(length));
        length = 0;
    }
};

// A cell that shows nothing: a blank on the plain background.
bool BlankCell(std::uint8_t ch, std::uint8_t attr) { return (ch == ' ' || ch == 0 || ch == 255) && (attr & 0x70) == 0; }

// Columns up to the last one that shows something; 0 for a blank row.
int RowLength(const ConsoleModel& m, int row, int width) {
    int length = width;
    while (length > 0 && BlankCell(m.chars[row][length - 1], m.attrs[row][length - 1])) --length;
    return length;
}

// Leaves the door's last picture on the normal screen; async-signal-safe.
// Without an alternate screen the door's screen is the normal one: it is
// written again from the top (output not yet drawn included) and what lies
// below it is cleared.
void WritePicture(const ConsoleModel& m) {
    const TerminalPicture& p = gTerminalKept.picture;
    int width = gTerminalKept.shownColumns;
    int last = kScreenRows - 1;
    while (last >= 0 && RowLength(m, last, width) == 0) --last;
    PictureWriter out;
    int first = 0;
    if (gTerminalKept.alternateScreen) {
        out.Put("\r", 1);
    } else {
        // As many rows as fit above the prompt's line, the last non-blank
        // one among them.
        first = last + 2 - gTerminalKept.shownRows;
        if (first < 0) first = 0;
        out.Put(p.rowStart, p.rowStartLength);
    }
    for (int r = first; r <= last; ++r) {
        int length = RowLength(m, r, width);
        int shownAttr = -1;
        for (int c = 0; c < length; ++c) {
            std::uint8_t attr = m.attrs[r][c];
            if (attr != shownAttr) {
                out.Put(p.style[attr], p.styleLength[attr]);
                shownAttr = attr;
            }
            std::uint8_t ch = m.chars[r][c];
            out.Put(p.glyph[ch], p.glyphLength[ch]);
        }
        out.Put(p.plain, p.plainLength);
        if (!gTerminalKept.alternateScreen) out.Put(p.eraseLine, p.eraseLineLength);
        out.Put("\r\n", 2);
    }
    if (!gTerminalKept.alternateScreen) out.Put(p.eraseBelow, p.eraseBelowLength);
    out.Flush();
}

// Puts the terminal's settings and stdout back; async-signal-safe.
void PutBack() {
    if (!gTerminalTaken) return;
    gTerminalTaken = 0;
    if (gTerminalKept.drawFd >= 0) dup2(gTerminalKept.outFd, STDOUT_FILENO);
    TerminalWriteAll(gTerminalKept.restore, static_cast<std::size_t>(gTerminalKept.restoreLength));
    tcsetattr(gTerminalKept.outFd, TCSADRAIN, &gTerminalKept.saved);
}

}  // namespace

void TerminalWriteAll(const char* bytes, std::size_t count) { WriteAllTo(gTerminalKept.outFd, bytes, count); }

bool TerminalUsable(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }

void TerminalAppend(char* buffer, int max, int& length, const char* s) {
    if (!TerminalUsable(s)) return;
    for (; *s != '\0' && length < max; ++s) buffer[length++] = *s;
}

// The sequence endwin sends: plain colours, the cursor to the last row and
// visible, the normal screen back; and the one that takes it again.
void TerminalPrepareRestore() {
    gTerminalKept.restoreLength = 0;
    TerminalAppend(gTerminalKept.restore, kRestoreMax, gTerminalKept.restoreLength, tigetstr("sgr0"));
    TerminalAppend(gTerminalKept.restore, kRestoreMax, gTerminalKept.restoreLength, tigetstr("op"));
    const char* cup = tigetstr("cup");
    if (TerminalUsable(cup)) TerminalAppend(gTerminalKept.restore, kRestoreMax, gTerminalKept.restoreLength, tiparm(cup, LINES - 1, 0));
    TerminalAppend(gTerminalKept.restore, kRestoreMax, gTerminalKept.restoreLength, tigetstr("cnorm"));
    TerminalAppend(gTerminalKept.restore, kRestoreMax, gTerminalKept.restoreLength, tigetstr("rmcup"));
    gTerminalKept.takeLength = 0;
    TerminalAppend(gTerminalKept.take, kRestoreMax, gTerminalKept.takeLength, tigetstr("smcup"));
    TerminalAppend(gTerminalKept.take, kRestoreMax, gTerminalKept.takeLength, tigetstr("cnorm"));
    gTerminalKept.alternateScreen = TerminalUsable(tigetstr("rmcup"));
    gTerminalKept.shownRows = LINES < kScreenRows ? (LINES > 0 ? LINES : 0) : kScreenRows;
    gTerminalKept.shownColumns = COLS < kScreenColumns ? (COLS > 0 ? COLS : 0) : kScreenColumns;
    TerminalPicture& p = gTerminalKept.picture;
    p.rowStartLength = 0;
    if (TerminalUsable(cup)) TerminalAppend(p.rowStart, p.rowStartLength, tiparm(cup, 0, 0));
    p.eraseLineLength = 0;
    TerminalAppend(p.eraseLine, p.eraseLineLength, tigetstr("el"));
    p.eraseBelowLength = 0;
    TerminalAppend(p.eraseBelow, p.eraseBelowLength, tigetstr("ed"));
}

bool TerminalTakeAgain() {
    if (gTerminalTaken || !gTerminalRestorePending) return false;
    tcsetattr(gTerminalKept.outFd, TCSADRAIN, &gTerminalKept.program);
    TerminalWriteAll(gTerminalKept.take, static_cast<std::size_t>(gTerminalKept.takeLength));
    if (gTerminalKept.drawFd >= 0) dup2(gTerminalKept.drawFd, STDOUT_FILENO);
    gTerminalTaken = 1;
    return true;
}

bool TerminalKeysTtyRaw() {
    termios raw = gTerminalKept.keysTtySaved;
    // Keys arrive one at a time and unechoed; Ctrl-C still ends a door that
    // cannot be seen.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0;
}

bool TerminalKeysTtyTake() {
    if (tcgetattr(STDIN_FILENO, &gTerminalKept.keysTtySaved) != 0 || !TerminalKeysTtyRaw()) return false;
    gTerminalKept.keysTtyFd = STDIN_FILENO;
    gTerminalTaken = 1;
    gTerminalRestorePending = 1;
    return true;
}

void TerminalRestore() {
    if (!gTerminalRestorePending) return;
    gTerminalRestorePending = 0;
    if (gTerminalKept.screen) {
        bool wasTaken = gTerminalTaken;
        PutBack();
        // After a stop the shell has drawn on the normal screen already.
        if ((wasTaken || gTerminalKept.alternateScreen) && gTerminalKept.model != nullptr) WritePicture(*gTerminalKept.model);
    }
    if (gTerminalKept.keysTtyFd >= 0 && gTerminalTaken) {
        gTerminalTaken = 0;
        tcsetattr(gTerminalKept.keysTtyFd, TCSADRAIN, &gTerminalKept.keysTtySaved);
    }
    // Only a terminal the door read keys from; anything else is left alone.
    if (gTerminalKept.screen || gTerminalKept.keysTtyFd >= 0) tcflush(STDIN_FILENO, TCIFLUSH);
}

void TerminalRelease() {
    if (!gTerminalRestorePending) return;
    if (gTerminalKept.screen) {
        PutBack();
    } else if (gTerminalKept.keysTtyFd >= 0 && gTerminalTaken) {
        gTerminalTaken = 0;
        tcsetattr(gTerminalKept.keysTtyFd, TCSADRAIN, &gTerminalKept.keysTtySaved);
    }
}

void TerminalGiveUp() {
    TerminalRelease();
    gTerminalRestorePending = 0;
}
