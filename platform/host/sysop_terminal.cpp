// The sysop's terminal: the console model drawn with ncursesw, raw bytes
// read from the descriptor for the key decoder, and the terminal put back
// as it was found on every way out, signals included, with the door's last
// picture left on the normal screen.
#define NCURSES_WIDECHAR 1
#include "platform/host/sysop_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/idle.h"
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
// The exit picture, made ready beforehand so that a signal handler only
// copies bytes: one colour change and one character's bytes at most.
constexpr int kPictureStyleMax = 96;
constexpr int kPictureGlyphMax = 24;
constexpr int kPictureMoveMax = 24;
constexpr int kPictureBufferMax = 2048;
// The description the terminal database always has, for a TERM it lacks.
constexpr const char* kBasicTerm = "ansi";

// The door's last picture in the terminal's own bytes.
struct Picture {
    char style[256][kPictureStyleMax];
    std::uint8_t styleLength[256];
    char glyph[256][kPictureGlyphMax];
    std::uint8_t glyphLength[256];
    // Without an alternate screen the picture is written again over the
    // door's screen, from its top-left corner.
    char rowStart[kPictureMoveMax];
    std::uint8_t rowStartLength;
    char eraseLine[kPictureMoveMax];
    std::uint8_t eraseLineLength;
    char eraseBelow[kPictureMoveMax];
    std::uint8_t eraseBelowLength;
    char plain[kPictureStyleMax];
    int plainLength;
};

struct Terminal {
    bool open;
    int outFd = -1;      // the terminal, on a descriptor of its own
    int captureFd = -1;  // a memory file that takes one drawing's output
    termios saved;       // as the terminal was found
    termios program;     // as the door runs it
    Glyph glyphs[256];
    CellStyle styles[256];
    std::uint8_t shownChars[kScreenRows][kScreenColumns];
    std::uint8_t shownAttrs[kScreenRows][kScreenColumns];
    bool shownValid;
    int inputFd = -1;
    bool inputIsTerminal;
    bool keysEnded;
    // The terminal on stdin read raw for keys while the screen is not shown.
    int keysTtyFd = -1;
    termios keysTtySaved;
    // What endwin would send, made ready beforehand for the signal handler,
    // and what takes the terminal again after a stop.
    char restore[kRestoreMax];
    int restoreLength;
    char take[kRestoreMax];
    int takeLength;
    bool alternateScreen;
    int shownRows;     // rows and columns of the screen the terminal shows
    int shownColumns;
    Picture picture;
};

Terminal gTerm;

// The terminal is in the door's mode / its final restore is still to come.
volatile sig_atomic_t gTaken = 0;
volatile sig_atomic_t gRestorePending = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;

// PC colour order (1 blue, 4 red) to curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

void WriteAll(const char* bytes, std::size_t count) { WriteAllTo(gTerm.outFd, bytes, count); }

// A terminfo string that the terminal has (tigetstr gives -1 for no such name).
bool Usable(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }

// Appends a terminfo string to a prepared byte sequence, as far as it fits.
void AppendTo(char* buffer, int max, int& length, const char* s) {
    if (!Usable(s)) return;
    for (; *s != '\0' && length < max; ++s) buffer[length++] = *s;
}

template <int N>
void AppendTo(char (&buffer)[N], std::uint8_t& length, const char* s) {
    int l = length;
    AppendTo(buffer, N, l, s);
    length = static_cast<std::uint8_t>(l);
}

// The sequence endwin sends: plain colours, the cursor to the last row and
// visible, the normal screen back; and the one that takes it again.
void BuildRestore() {
    gTerm.restoreLength = 0;
    AppendTo(gTerm.restore, kRestoreMax, gTerm.restoreLength, tigetstr("sgr0"));
    AppendTo(gTerm.restore, kRestoreMax, gTerm.restoreLength, tigetstr("op"));
    const char* cup = tigetstr("cup");
    if (Usable(cup)) AppendTo(gTerm.restore, kRestoreMax, gTerm.restoreLength, tiparm(cup, LINES - 1, 0));
    AppendTo(gTerm.restore, kRestoreMax, gTerm.restoreLength, tigetstr("cnorm"));
    AppendTo(gTerm.restore, kRestoreMax, gTerm.restoreLength, tigetstr("rmcup"));
    gTerm.takeLength = 0;
    AppendTo(gTerm.take, kRestoreMax, gTerm.takeLength, tigetstr("smcup"));
    AppendTo(gTerm.take, kRestoreMax, gTerm.takeLength, tigetstr("cnorm"));
    gTerm.alternateScreen = Usable(tigetstr("rmcup"));
    gTerm.shownRows = LINES < kScreenRows ? (LINES > 0 ? LINES : 0) : kScreenRows;
    gTerm.shownColumns = COLS < kScreenColumns ? (COLS > 0 ? COLS : 0) : kScreenColumns;
    Picture& p = gTerm.picture;
    p.rowStartLength = 0;
    if (Usable(cup)) AppendTo(p.rowStart, p.rowStartLength, tiparm(cup, 0, 0));
    p.eraseLineLength = 0;
    AppendTo(p.eraseLine, p.eraseLineLength, tigetstr("el"));
    p.eraseBelowLength = 0;
    AppendTo(p.eraseBelow, p.eraseBelowLength, tigetstr("ed"));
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
        WriteAllTo(gTerm.outFd, bytes, static_cast<std::size_t>(length));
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
    const Picture& p = gTerm.picture;
    int width = gTerm.shownColumns;
    int last = kScreenRows - 1;
    while (last >= 0 && RowLength(m, last, width) == 0) --last;
    PictureWriter out;
    int first = 0;
    if (gTerm.alternateScreen) {
        out.Put("\r", 1);
    } else {
        // As many rows as fit above the prompt's line, the last non-blank
        // one among them.
        first = last + 2 - gTerm.shownRows;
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
        if (!gTerm.alternateScreen) out.Put(p.eraseLine, p.eraseLineLength);
        out.Put("\r\n", 2);
    }
    if (!gTerm.alternateScreen) out.Put(p.eraseBelow, p.eraseBelowLength);
    out.Flush();
}

// Puts the terminal's settings back; async-signal-safe.
void PutBack() {
    if (!gTaken) return;
    gTaken = 0;
    WriteAll(gTerm.restore, static_cast<std::size_t>(gTerm.restoreLength));
    tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.saved);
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

// The exit picture's bytes for every character and attribute, in the same
// glyphs and colours the live screen uses.
void PreparePicture() {
    Picture& p = gTerm.picture;
    for (int ch = 0; ch < 256; ++ch) {
        const Glyph& g = gTerm.glyphs[ch];
        p.glyphLength[ch] = 0;
        if (g.acsLetter != 0) {
            char letter[2] = {static_cast<char>(NCURSES_ACS(g.acsLetter) & A_CHARTEXT), '\0'};
            AppendTo(p.glyph[ch], p.glyphLength[ch], tigetstr("smacs"));
            AppendTo(p.glyph[ch], p.glyphLength[ch], letter);
            AppendTo(p.glyph[ch], p.glyphLength[ch], tigetstr("rmacs"));
            continue;
        }
        char bytes[MB_LEN_MAX + 1];
        std::mbstate_t state{};
        std::size_t n = std::wcrtomb(bytes, g.wide, &state);
        if (n == static_cast<std::size_t>(-1) || n == 0) {
            bytes[0] = ' ';
            n = 1;
        }
        bytes[n] = '\0';
        AppendTo(p.glyph[ch], p.glyphLength[ch], bytes);
    }
    bool colour = has_colors();
    bool sixteen = colour && COLORS >= 16;
    const char* setaf = tigetstr("setaf");
    const char* setab = tigetstr("setab");
    for (int a = 0; a < 256; ++a) {
        int fore = a & 15, back = (a >> 4) & 7;
        std::uint8_t& length = p.styleLength[a];
        length = 0;
        AppendTo(p.style[a], length, tigetstr("sgr0"));
        if (a & 0x80) AppendTo(p.style[a], length, tigetstr("blink"));
        if (colour && Usable(setaf) && Usable(setab)) {
            if (fore >= 8 && !sixteen) AppendTo(p.style[a], length, tigetstr("bold"));
            int f = kCursesColor[fore & 7] + (fore >= 8 && sixteen ? 8 : 0);
            AppendTo(p.style[a], length, tiparm(setaf, f));
            AppendTo(p.style[a], length, tiparm(setab, static_cast<int>(kCursesColor[back])));
        } else {
            if (fore >= 8) AppendTo(p.style[a], length, tigetstr("bold"));
            if (back != 0) AppendTo(p.style[a], length, tigetstr("rev"));
        }
    }
    p.plainLength = 0;
    AppendTo(p.plain, kPictureStyleMax, p.plainLength, tigetstr("sgr0"));
    AppendTo(p.plain, kPictureStyleMax, p.plainLength, tigetstr("op"));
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

// Takes the terminal again after a stop, as the door runs it.
void TakeAgain() {
    if (gTaken || !gRestorePending) return;
    tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.program);
    WriteAll(gTerm.take, static_cast<std::size_t>(gTerm.takeLength));
    gTaken = 1;
    Resize();
}

// No more keys are read from the input descriptor, ever.
void StopInput() {
    gTerm.inputFd = -1;
    gTerm.keysEnded = true;
}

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

// One line on stderr about a terminal that cannot show the screen as it
// is, TERM's value with its control bytes made visible.
void SayTerminal(const char* term, const char* what, const char* then) {
    char shown[64];
    int n = 0;
    for (const char* c = term; c != nullptr && *c != '\0' && n < static_cast<int>(sizeof shown) - 1; ++c)
        shown[n++] = (static_cast<unsigned char>(*c) < 32 || *c == 127) ? '?' : *c;
    shown[n] = '\0';
    std::fprintf(stderr, "doorkit: %s%s %s; %s\n", term == nullptr ? "TERM" : "TERM=", shown, what, then);
}

constexpr const char* kNoScreen = "the door runs without a screen and reads the sysop's keys from this terminal";

// Puts the keys' terminal in the mode they are read in.
bool KeysTtyRaw() {
    termios raw = gTerm.keysTtySaved;
    // Keys arrive one at a time and unechoed; Ctrl-C still ends a door that
    // cannot be seen.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0;
}

// Reads the sysop's keys raw from the terminal on stdin, without a screen.
void ReadKeysFromTerminal() {
    if (tcgetattr(STDIN_FILENO, &gTerm.keysTtySaved) != 0 || !KeysTtyRaw()) return;
    gTerm.keysTtyFd = STDIN_FILENO;
    gTerm.inputFd = STDIN_FILENO;
    gTerm.inputIsTerminal = true;
    gTerm.keysEnded = false;
    gTaken = 1;
    gRestorePending = 1;
}

// The locale, once: characters as the sysop's terminal has them, numbers
// in their plain form whatever the sysop's language.
void SetLocale() {
    static bool localeSet = false;
    if (localeSet) return;
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    localeSet = true;
}

// The ncurses screen on the terminal, or nullptr with the reason said: no
// TERM, one that cannot place the cursor, or one the database lacks (which
// then draws with the basic description).
SCREEN* StartCurses() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        SayTerminal(nullptr, "is not set", kNoScreen);
        return nullptr;
    }
    // The size comes from the terminal itself: LINES and COLUMNS could ask
    // for any size at all.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    int known = 0;
    bool found = setupterm(term, gTerm.outFd, &known) == OK && known == 1;
    if (found) del_curterm(cur_term);
    if (!found) SayTerminal(term, "is not in the terminal database", "drawing as ansi");
    SCREEN* screen = newterm(found ? term : kBasicTerm, stdout, stdin);
    if (screen == nullptr) {
        if (found) SayTerminal(term, "cannot be opened", kNoScreen);
        return nullptr;
    }
    if (!Usable(tigetstr("cup"))) {
        // A terminal that cannot place the cursor cannot show the screen.
        SayTerminal(term, "cannot place the cursor", kNoScreen);
        endwin();
        delscreen(screen);
        tcsetattr(gTerm.outFd, TCSADRAIN, &gTerm.saved);
        return nullptr;
    }
    return screen;
}

}  // namespace

bool TerminalOpen() {
    if (gTerm.open) return true;
    if (!isatty(STDIN_FILENO)) return false;
    if (!isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "doorkit: stdout is not a terminal; %s\n", kNoScreen);
        return false;
    }
    SetLocale();
    if (tcgetattr(STDOUT_FILENO, &gTerm.saved) != 0) return false;
    gTerm.outFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gTerm.outFd < 0) return false;
    SCREEN* screen = StartCurses();
    if (screen == nullptr) {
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
    PreparePicture();
    LearnTerminfoKeys();
    BuildRestore();
    tcgetattr(gTerm.outFd, &gTerm.program);
    static bool atExit = false;
    if (!atExit) {
        std::atexit(TerminalClose);
        atExit = true;
    }
    gTerm.shownValid = false;
    gTerm.inputFd = STDIN_FILENO;
    gTerm.inputIsTerminal = true;
    gTerm.keysEnded = false;
    gTerm.open = true;
    gTaken = 1;
    gRestorePending = 1;
    return true;
}

void TerminalStartHeadless() {
    TerminalReadInputFrom(STDIN_FILENO);
    if (gTerm.inputFd < 0 && isatty(STDIN_FILENO)) ReadKeysFromTerminal();
    // Nothing to read keys from: none will ever come.
    if (gTerm.inputFd < 0) gTerm.keysEnded = true;
}

void TerminalReadInputFrom(int fd) {
    if (gTerm.open) return;
    gTerm.inputFd = -1;
    gTerm.keysEnded = false;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || isatty(fd)) return;
    if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) return;  // a socket may be the caller's line
    gTerm.inputFd = fd;
    gTerm.inputIsTerminal = false;
}

void TerminalDraw(const ConsoleModel& model) {
    if (!gTerm.open || !gTaken) return;
    int height = LINES < kScreenRows ? LINES : kScreenRows;
    int width = COLS < kScreenColumns ? COLS : kScreenColumns;
    // A short terminal shows the bottom rows: the status line and the
    // newest output stay in sight.
    int top = kScreenRows - height;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            std::uint8_t ch = model.chars[top + r][c], attr = model.attrs[top + r][c];
            if (gTerm.shownValid && gTerm.shownChars[r][c] == ch && gTerm.shownAttrs[r][c] == attr) continue;
            DrawCell(r, c, ch, attr);
            gTerm.shownChars[r][c] = ch;
            gTerm.shownAttrs[r][c] = attr;
        }
    gTerm.shownValid = true;
    int row = model.row - 1 - top, column = model.column - 1;
    if (row < 0) row = 0;
    if (height > 0 && width > 0) move(row < height ? row : height - 1, column < width ? column : width - 1);
    wnoutrefresh(stdscr);
    UpdateInOneWrite();
}

void TerminalBell() {
    if (gTerm.open && gTaken) beep();
}

void TerminalRestore() {
    if (!gRestorePending) return;
    gRestorePending = 0;
    if (gTerm.open) {
        bool wasTaken = gTaken;
        PutBack();
        // After a stop the shell has drawn on the normal screen already.
        if (wasTaken || gTerm.alternateScreen) WritePicture(gConsole);
    }
    if (gTerm.keysTtyFd >= 0 && gTaken) {
        gTaken = 0;
        tcsetattr(gTerm.keysTtyFd, TCSADRAIN, &gTerm.keysTtySaved);
    }
    // Only a terminal the door read keys from; anything else is left alone.
    if (gTerm.open || gTerm.keysTtyFd >= 0) tcflush(STDIN_FILENO, TCIFLUSH);
}

void TerminalRelease() {
    if (!gRestorePending) return;
    if (gTerm.open) {
        PutBack();
    } else if (gTerm.keysTtyFd >= 0 && gTaken) {
        gTaken = 0;
        tcsetattr(gTerm.keysTtyFd, TCSADRAIN, &gTerm.keysTtySaved);
    }
}

void TerminalNoteContinued() {
    gContinued = 1;
    HostIdleWake();
}

void TerminalNoteResized() {
    gResized = 1;
    HostIdleWake();
}

void TerminalClose() {
    TerminalRestore();
    if (!gTerm.open && gTerm.keysTtyFd < 0) return;
    gTerm.open = false;
    gTerm.keysTtyFd = -1;
    for (int* fd : {&gTerm.outFd, &gTerm.captureFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    gTerm.inputFd = -1;
}

void TerminalGiveUp() {
    if (gTerm.open) {
        PutBack();
    } else if (gTerm.keysTtyFd >= 0 && gTaken) {
        gTaken = 0;
        tcsetattr(gTerm.keysTtyFd, TCSADRAIN, &gTerm.keysTtySaved);
    }
    gRestorePending = 0;
    gTerm.open = false;
    gTerm.keysTtyFd = -1;
    for (int* fd : {&gTerm.outFd, &gTerm.captureFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    gTerm.inputFd = -1;
    gTerm.keysEnded = false;
}

int TerminalInputFd() { return gTerm.inputFd; }

void TerminalTakeInput() {
    if (gContinued) {
        gContinued = 0;
        if (gTerm.open) TakeAgain();
        if (gTerm.keysTtyFd >= 0 && !gTaken && gRestorePending && KeysTtyRaw()) gTaken = 1;
    }
    if (gResized && gTerm.open && gTaken) {
        gResized = 0;
        Resize();
    }
    if (gTerm.inputFd >= 0) ReadAvailable();
    KeyDecoderExpire(KeyDecoderNowMs());
}

int TerminalEscapeDelayMs() { return KeyDecoderDelayMs(KeyDecoderNowMs()); }

bool TerminalKeysEnded() { return gTerm.keysEnded && TerminalEscapeDelayMs() < 0; }
