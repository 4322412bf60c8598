// The sysop's terminal: the console model drawn with ncursesw, raw bytes
// read from the descriptor for the key decoder, and the terminal put back
// as it was found on every way out, signals included.
#define NCURSES_WIDECHAR 1
#include "platform/host/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/key_decoder.h"
#include "platform/keys.h"

#include <curses.h>
#include <term.h>  // last: it defines lower-case macros (lines, columns,
                   // bell, ...), and no name below may be one of them

namespace {

// How a PC character is drawn: a wide character, or a letter of the
// terminal's line-drawing set where the locale has no Unicode.
struct Glyph {
    wchar_t wide;
    char acsLetter;
};

// How a PC attribute byte is drawn.
struct CellStyle {
    attr_t attrs;
    short pair;
    bool blank;  // the colours cannot be shown and the text would not be seen anyway
};

constexpr int kRestoreMax = 512;
constexpr int kReadChunk = 256;
// Reads from a terminal per call, so a flood of input cannot hold the door.
constexpr int kTerminalReads = 16;

struct Terminal {
    bool open;
    int outFd = -1;      // the terminal, on a descriptor of its own
    int captureFd = -1;  // a memory file that takes one drawing's output
    termios saved;
    Glyph glyphs[256];
    CellStyle styles[256];
    std::uint8_t shownChars[kScreenRows][kScreenColumns];
    std::uint8_t shownAttrs[kScreenRows][kScreenColumns];
    bool shownValid;
    int inputFd = -1;
    bool inputIsTerminal;
    // What endwin would send, made ready beforehand for the signal handler.
    char restore[kRestoreMax];
    int restoreLength;
};

Terminal gTerm;

volatile sig_atomic_t gRestoreOnSignal = 0;
volatile sig_atomic_t gResized = 0;
pthread_t gMainThread;

// PC colour order (1 blue, 4 red) to curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction gCrashPrevious[std::size(kCrashSignals)];

// Puts the terminal back with async-signal-safe calls only.
void RestoreFromSignal() {
    if (!gRestoreOnSignal) return;
    gRestoreOnSignal = 0;
    ssize_t written = write(gTerm.outFd, gTerm.restore, static_cast<size_t>(gTerm.restoreLength));
    (void)written;
    tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.saved);
}

// SIGINT, SIGTERM, SIGHUP: the door ends as on every other path, with 0.
void OnEndSignal(int) {
    RestoreFromSignal();
    _exit(0);
}

// A crash puts the terminal back, then dies as it would have.
void OnCrashSignal(int sig) {
    int saved = errno;
    RestoreFromSignal();
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &gCrashPrevious[i], nullptr);
    raise(sig);
    errno = saved;
}

// Notes a new terminal size for the main thread, which owns the drawing.
void OnResize(int) {
    int saved = errno;
    if (pthread_equal(pthread_self(), gMainThread)) gResized = 1;
    else pthread_kill(gMainThread, SIGWINCH);  // wakes the main thread's poll
    errno = saved;
}

// Catches the ending signals, leaving alone any the door was told to ignore.
void CatchEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kEndSignals) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(s, &sa, nullptr);
    }
}

// Everything the terminal needs caught; done before ncurses starts, so that
// it installs no handlers of its own for these.
void CatchTerminalSignals() {
    CatchEndSignals();
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnCrashSignal;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &sa, &gCrashPrevious[i]);
    sa.sa_handler = OnResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

// A terminfo string that the terminal has (tigetstr gives -1 for no such name).
bool Usable(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }

// Adds a terminfo string to what a signal sends to put the terminal back.
void AppendRestore(const char* s) {
    if (!Usable(s)) return;
    for (; *s != '\0' && gTerm.restoreLength < kRestoreMax; ++s) gTerm.restore[gTerm.restoreLength++] = *s;
}

// The sequence endwin sends: plain colours, the cursor to the last row and
// visible, the normal screen back.
void BuildRestore() {
    gTerm.restoreLength = 0;
    AppendRestore(tigetstr("sgr0"));
    AppendRestore(tigetstr("op"));
    const char* cup = tigetstr("cup");
    if (Usable(cup)) AppendRestore(tiparm(cup, LINES - 1, 0));
    AppendRestore(tigetstr("cnorm"));
    AppendRestore(tigetstr("rmcup"));
}

// The terminfo names of the PC keys without a character.
struct TerminfoKey {
    const char* capName;
    std::uint8_t scanCode;
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", kF1},     {"kf2", kF2},     {"kf3", kF3},     {"kf4", kF4},   {"kf5", kF5},   {"kf6", kF6},
    {"kf7", kF7},     {"kf8", kF8},     {"kf9", kF9},     {"kf10", kF10}, {"kcuu1", kUp}, {"kcud1", kDown},
    {"kcub1", kLeft}, {"kcuf1", kRight}, {"khome", kHome}, {"kend", kEnd}, {"kpp", kPgUp}, {"knp", kPgDn},
    {"kich1", kIns},  {"kdch1", kDel},
};

// Teaches the decoder the sequences terminfo gives for this TERM.
void LearnTerminfoKeys() {
    KeyDecoderForgetLearned();
    for (const TerminfoKey& k : kTerminfoKeys) {
        const char* s = tigetstr(k.capName);
        if (Usable(s)) KeyDecoderLearn(s, k.scanCode);
    }
}

// The locale's character set can show this one-column character.
bool Showable(wchar_t wide) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1) && wcwidth(wide) == 1;
}

// How each PC character is drawn in this locale; never as a question mark.
void ChooseGlyphs(bool utf8) {
    for (int ch = 0; ch < 256; ++ch) {
        auto b = static_cast<std::uint8_t>(ch);
        Glyph& g = gTerm.glyphs[ch];
        g = {static_cast<wchar_t>(Cp437Ascii(b)), 0};
        if (ch >= 32 && ch < 127) continue;
        auto wide = static_cast<wchar_t>(Cp437ToUnicode(b));
        if (utf8 && wcwidth(wide) == 1) g.wide = wide;
        else if (!utf8 && Cp437AcsLetter(b) != 0) g.acsLetter = Cp437AcsLetter(b);
        else if (!utf8 && Showable(wide)) g.wide = wide;
    }
}

// Colour pairs and attributes for every attribute byte: real sixteen
// colours where the terminal has them, else bold for the bright ones.
void ChooseStyles() {
    bool colour = has_colors() && start_color() != ERR;
    bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
    // A terminal with only 64 pairs has 63 to give: black on black goes.
    bool allPairs = COLOR_PAIRS > 64;
    if (sixteen) {
        for (int back = 0; back < 8; ++back)
            for (int fore = 0; fore < 16; ++fore)
                init_pair(static_cast<short>(1 + back * 16 + fore),
                          static_cast<short>(kCursesColor[fore & 7] + (fore >= 8 ? 8 : 0)), kCursesColor[back]);
    } else if (colour) {
        for (int back = 0; back < 8; ++back)
            for (int fore = 0; fore < 8; ++fore) {
                int pair = back * 8 + fore + (allPairs ? 1 : 0);
                if (pair > 0 && pair < COLOR_PAIRS) init_pair(static_cast<short>(pair), kCursesColor[fore], kCursesColor[back]);
            }
    }
    for (int a = 0; a < 256; ++a) {
        int fore = a & 15, back = (a >> 4) & 7;
        CellStyle& s = gTerm.styles[a];
        s = {A_NORMAL, 0, false};
        if (a & 0x80) s.attrs |= A_BLINK;
        if (sixteen) {
            s.pair = static_cast<short>(1 + back * 16 + fore);
        } else if (colour) {
            if (fore >= 8) s.attrs |= A_BOLD;
            int pair = back * 8 + (fore & 7) + (allPairs ? 1 : 0);
            if (pair == 0) {
                // Black on black without its pair: grey on black, the dark text blanked.
                pair = 7;
                s.blank = fore == 0;
                s.attrs &= ~A_BOLD;
            }
            s.pair = static_cast<short>(pair);
        } else {
            if (fore >= 8) s.attrs |= A_BOLD;
            if (back != 0) s.attrs |= A_REVERSE;
        }
    }
}

// Puts one model cell into ncurses' picture of the screen.
void DrawCell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    const CellStyle& s = gTerm.styles[attr];
    const Glyph& g = gTerm.glyphs[s.blank ? ' ' : ch];
    if (g.acsLetter != 0) {
        mvaddch(row, column, NCURSES_ACS(g.acsLetter) | s.attrs | COLOR_PAIR(s.pair));
        return;
    }
    wchar_t text[2] = {g.wide, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, s.attrs, s.pair, nullptr);
    // The bottom-right cell reports an error for the cursor it cannot
    // advance; the cell itself is written.
    mvadd_wch(row, column, &cell);
}

// Writes all of 'bytes' to the terminal.
void WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(gTerm.outFd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Sends what changed as one write: ncurses flushes about every row, so its
// output goes to a memory file that is then copied to the terminal whole.
void UpdateInOneWrite() {
    if (gTerm.captureFd < 0 || dup2(gTerm.captureFd, STDOUT_FILENO) < 0) {
        doupdate();
        return;
    }
    doupdate();
    dup2(gTerm.outFd, STDOUT_FILENO);
    off_t size = lseek(gTerm.captureFd, 0, SEEK_CUR);
    static std::vector<char> batch;
    if (size > 0) {
        batch.resize(static_cast<std::size_t>(size));
        ssize_t n = pread(gTerm.captureFd, batch.data(), batch.size(), 0);
        if (n > 0) WriteAll(batch.data(), static_cast<std::size_t>(n));
    }
    if (ftruncate(gTerm.captureFd, 0) != 0 || lseek(gTerm.captureFd, 0, SEEK_SET) != 0) {
        close(gTerm.captureFd);  // drawing goes straight to the terminal from now on
        gTerm.captureFd = -1;
    }
}

// Takes in a new terminal size and draws everything again.
void Resize() {
    winsize ws{};
    if (ioctl(gTerm.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    BuildRestore();
    gTerm.shownValid = false;
    clearok(curscr, TRUE);
    TerminalDraw(gConsole);
}

// No more keys are read from the input descriptor.
void StopInput() { gTerm.inputFd = -1; }

// Reads what is there now; at the end of the input no more is read.
void ReadAvailable() {
    char bytes[kReadChunk];
    // A script on a pipe or in a file is read a piece at a time, as keys
    // are typed, so the key queue is not flooded.
    int reads = gTerm.inputIsTerminal ? kTerminalReads : 1;
    for (int i = 0; i < reads && gTerm.inputFd >= 0; ++i) {
        pollfd p{gTerm.inputFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if (p.revents & POLLNVAL) {
            StopInput();
            return;
        }
        ssize_t n = read(gTerm.inputFd, bytes, sizeof bytes);
        if (n > 0) {
            KeyDecoderFeed(bytes, static_cast<int>(n), KeyDecoderNowMs());
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            StopInput();  // end of file, or a terminal that hung up
        } else {
            return;
        }
    }
}

}  // namespace

bool TerminalOpen() {
    if (gTerm.open) return true;
    static bool localeSet = false;
    if (!localeSet) {
        std::setlocale(LC_ALL, "");
        // Numbers keep their plain form whatever the sysop's language.
        std::setlocale(LC_NUMERIC, "C");
        localeSet = true;
    }
    if (tcgetattr(STDOUT_FILENO, &gTerm.saved) != 0) return false;
    gTerm.outFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gTerm.outFd < 0) return false;
    gMainThread = pthread_self();
    CatchTerminalSignals();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        close(gTerm.outFd);
        gTerm.outFd = -1;
        return false;
    }
    if (!Usable(tigetstr("cup"))) {
        // A terminal that cannot place the cursor cannot show the screen.
        endwin();
        delscreen(screen);
        tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.saved);
        close(gTerm.outFd);
        gTerm.outFd = -1;
        return false;
    }
    gTerm.captureFd = memfd_create("screen", MFD_CLOEXEC);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keypad stays in the mode it was found in
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    typeahead(-1);  // ncurses must not read the input: the decoder does
    curs_set(1);
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    KeyDecoderSetUtf8(utf8);
    ChooseGlyphs(utf8);
    ChooseStyles();
    LearnTerminfoKeys();
    BuildRestore();
    static bool atExit = false;
    if (!atExit) {
        std::atexit(TerminalClose);
        atExit = true;
    }
    gTerm.shownValid = false;
    gTerm.inputFd = STDIN_FILENO;
    gTerm.inputIsTerminal = true;
    gTerm.open = true;
    gRestoreOnSignal = 1;
    return true;
}

void TerminalStartHeadless() {
    CatchEndSignals();
    TerminalReadInputFrom(STDIN_FILENO);
}

void TerminalReadInputFrom(int fd) {
    if (gTerm.open) return;
    gTerm.inputFd = -1;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || isatty(fd)) return;
    if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) return;  // a socket may be the caller's line
    gTerm.inputFd = fd;
    gTerm.inputIsTerminal = false;
}

void TerminalDraw(const ConsoleModel& model) {
    if (!gTerm.open) return;
    int height = LINES < kScreenRows ? LINES : kScreenRows;
    int width = COLS < kScreenColumns ? COLS : kScreenColumns;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            std::uint8_t ch = model.chars[r][c], attr = model.attrs[r][c];
            if (gTerm.shownValid && gTerm.shownChars[r][c] == ch && gTerm.shownAttrs[r][c] == attr) continue;
            DrawCell(r, c, ch, attr);
            gTerm.shownChars[r][c] = ch;
            gTerm.shownAttrs[r][c] = attr;
        }
    gTerm.shownValid = true;
    int row = model.row - 1, column = model.column - 1;
    if (height > 0 && width > 0) move(row < height ? row : height - 1, column < width ? column : width - 1);
    wnoutrefresh(stdscr);
    UpdateInOneWrite();
}

void TerminalBell() {
    if (gTerm.open) beep();
}

void TerminalClose() {
    if (!gTerm.open) return;
    gRestoreOnSignal = 0;
    gTerm.open = false;
    endwin();
    tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.saved);
    for (int* fd : {&gTerm.outFd, &gTerm.captureFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    gTerm.inputFd = -1;
}

int TerminalInputFd() { return gTerm.inputFd; }

void TerminalTakeInput() {
    if (gResized && gTerm.open) {
        gResized = 0;
        Resize();
    }
    if (gTerm.inputFd >= 0) ReadAvailable();
    KeyDecoderExpire(KeyDecoderNowMs());
}

int TerminalEscapeDelayMs() { return KeyDecoderDelayMs(KeyDecoderNowMs()); }
