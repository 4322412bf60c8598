// The sysop's terminal as the door's screen: PC characters and attributes
// in the terminal's glyphs and colours, ncurses' output gathered into one
// write, at most one drawing a frame, and the terminal taken again after a
// stop or a new size.
#define NCURSES_WIDECHAR 1
#include "platform/host/terminal_draw.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/cp437.h"
#include "platform/host/idle.h"
#include "platform/host/key_decoder.h"
#include "platform/host/terminal_restore.h"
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

// The description the terminal database always has, for a TERM it lacks.
constexpr const char* kBasicTerm = "ansi";

// A display shows some 60 to 75 pictures a second, so the sysop sees no
// more than one drawing per 14 ms frame (71 a second): shorter than a frame
// of the commonest 60 Hz display, so a held drawing is never a whole frame
// of the screen late, while a caller's flood of echoes costs at most 71
// drawings a second rather than one per byte.
constexpr std::int64_t kFrameMs = 14;

// The drawing's memory file is mapped whole and sent from the mapping; it
// is rewound once it holds this much, so that it keeps its pages (none
// freed and taken again per drawing) and stays small.
constexpr std::size_t kDrawMapBytes = 256 * 1024;
constexpr off_t kDrawRewindBytes = 64 * 1024;

struct Drawing {
    const char* mapped = nullptr;  // the drawing's memory file, for reading
    off_t sentTo = 0;              // what of it went to the terminal
    std::int64_t lastSentMs = INT64_MIN / 2;
    bool held = false;      // a drawing waits for its frame
    bool bellHeld = false;  // a bell goes out after the next drawing
    long sent = 0;
    Glyph glyphs[256];
    CellStyle styles[256];
    std::uint8_t shownChars[kScreenRows][kScreenColumns];
    std::uint8_t shownAttrs[kScreenRows][kScreenColumns];
    bool shownValid;
};

Drawing gDraw;

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;

// PC colour order (1 blue, 4 red) to curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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
        if (TerminalUsable(s)) KeyDecoderLearn(s, k.scanCode);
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
        Glyph& g = gDraw.glyphs[ch];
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
        CellStyle& s = gDraw.styles[a];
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
    TerminalPicture& p = gTerminalKept.picture;
    for (int ch = 0; ch < 256; ++ch) {
        const Glyph& g = gDraw.glyphs[ch];
        p.glyphLength[ch] = 0;
        if (g.acsLetter != 0) {
            char letter[2] = {static_cast<char>(NCURSES_ACS(g.acsLetter) & A_CHARTEXT), '\0'};
            TerminalAppend(p.glyph[ch], p.glyphLength[ch], tigetstr("smacs"));
            TerminalAppend(p.glyph[ch], p.glyphLength[ch], letter);
            TerminalAppend(p.glyph[ch], p.glyphLength[ch], tigetstr("rmacs"));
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
        TerminalAppend(p.glyph[ch], p.glyphLength[ch], bytes);
    }
    bool colour = has_colors();
    bool sixteen = colour && COLORS >= 16;
    const char* setaf = tigetstr("setaf");
    const char* setab = tigetstr("setab");
    for (int a = 0; a < 256; ++a) {
        int fore = a & 15, back = (a >> 4) & 7;
        std::uint8_t& length = p.styleLength[a];
        length = 0;
        TerminalAppend(p.style[a], length, tigetstr("sgr0"));
        if (a & 0x80) TerminalAppend(p.style[a], length, tigetstr("blink"));
        if (colour && TerminalUsable(setaf) && TerminalUsable(setab)) {
            if (fore >= 8 && !sixteen) TerminalAppend(p.style[a], length, tigetstr("bold"));
            int f = kCursesColor[fore & 7] + (fore >= 8 && sixteen ? 8 : 0);
            TerminalAppend(p.style[a], length, tiparm(setaf, f));
            TerminalAppend(p.style[a], length, tiparm(setab, static_cast<int>(kCursesColor[back])));
        } else {
            if (fore >= 8) TerminalAppend(p.style[a], length, tigetstr("bold"));
            if (back != 0) TerminalAppend(p.style[a], length, tigetstr("rev"));
        }
    }
    p.plainLength = 0;
    TerminalAppend(p.plain, kPictureStyleMax, p.plainLength, tigetstr("sgr0"));
    TerminalAppend(p.plain, kPictureStyleMax, p.plainLength, tigetstr("op"));
}

// Puts one model cell into ncurses' picture of the screen.
void DrawCell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    const CellStyle& s = gDraw.styles[attr];
    const Glyph& g = gDraw.glyphs[s.blank ? ' ' : ch];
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

// Sends what ncurses wrote since the last drawing as one write: ncurses
// flushes at every cursor move, about once a row, so its stdout is a memory
// file, and the terminal gets the whole drawing at once.
void SendDrawing() {
    int fd = gTerminalKept.drawFd;
    if (fd < 0) return;  // ncurses writes straight to the terminal
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end > gDraw.sentTo) {
        auto count = static_cast<std::size_t>(end - gDraw.sentTo);
        if (gDraw.mapped != nullptr && static_cast<std::size_t>(end) <= kDrawMapBytes) {
            TerminalWriteAll(gDraw.mapped + gDraw.sentTo, count);
        } else {
            static std::vector<char> batch;
            batch.resize(count);
            ssize_t n = pread(fd, batch.data(), count, gDraw.sentTo);
            if (n > 0) TerminalWriteAll(batch.data(), static_cast<std::size_t>(n));
        }
    }
    gDraw.sentTo = end < 0 ? 0 : end;
    if (gDraw.sentTo < kDrawRewindBytes) return;
    if (lseek(fd, 0, SEEK_SET) == 0) {
        gDraw.sentTo = 0;
        return;
    }
    // A file that cannot be rewound is given up: ncurses writes straight
    // to the terminal from now on.
    dup2(gTerminalKept.outFd, STDOUT_FILENO);
    gTerminalKept.drawFd = -1;
    close(fd);
}

// The capture: a memory file on stdout from now on, mapped for sending;
// without one, ncurses writes straight to the terminal.
void StartCapture() {
    int fd = memfd_create("screen", MFD_CLOEXEC);
    if (fd < 0) return;
    void* map = mmap(nullptr, kDrawMapBytes, PROT_READ, MAP_SHARED, fd, 0);
    if (dup2(fd, STDOUT_FILENO) < 0) {
        if (map != MAP_FAILED) munmap(map, kDrawMapBytes);
        close(fd);
        return;
    }
    gDraw.mapped = map == MAP_FAILED ? nullptr : static_cast<const char*>(map);
    gDraw.sentTo = 0;
    gTerminalKept.drawFd = fd;
}

void StopCapture() {
    if (gDraw.mapped != nullptr) munmap(const_cast<char*>(gDraw.mapped), kDrawMapBytes);
    gDraw.mapped = nullptr;
    if (gTerminalKept.drawFd >= 0) close(gTerminalKept.drawFd);
    gTerminalKept.drawFd = -1;
}

// Draws the cells that changed since the last drawing, a held bell after
// them, and sends it all in one write.
void DrawModel(const ConsoleModel& model) {
    int height = LINES < kScreenRows ? LINES : kScreenRows;
    int width = COLS < kScreenColumns ? COLS : kScreenColumns;
    // A short terminal shows the bottom rows: the status line and the
    // newest output stay in sight.
    int top = kScreenRows - height;
    auto rowBytes = static_cast<std::size_t>(width > 0 ? width : 0);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* chars = model.chars[top + r];
        const std::uint8_t* attrs = model.attrs[top + r];
        // An echoed key changes one row: the others are passed over whole.
        if (gDraw.shownValid && std::memcmp(gDraw.shownChars[r], chars, rowBytes) == 0 &&
            std::memcmp(gDraw.shownAttrs[r], attrs, rowBytes) == 0)
            continue;
        for (int c = 0; c < width; ++c) {
            if (gDraw.shownValid && gDraw.shownChars[r][c] == chars[c] && gDraw.shownAttrs[r][c] == attrs[c]) continue;
            DrawCell(r, c, chars[c], attrs[c]);
            gDraw.shownChars[r][c] = chars[c];
            gDraw.shownAttrs[r][c] = attrs[c];
        }
    }
    gDraw.shownValid = true;
    int row = model.row - 1 - top, column = model.column - 1;
    if (row < 0) row = 0;
    if (height > 0 && width > 0) move(row < height ? row : height - 1, column < width ? column : width - 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (gDraw.bellHeld) beep();
    gDraw.bellHeld = false;
    SendDrawing();
    gDraw.held = false;
    gDraw.lastSentMs = ClockSteadyMs();
    ++gDraw.sent;
}

// Takes in a new terminal size and draws everything again.
void Resize() {
    winsize ws{};
    if (ioctl(gTerminalKept.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    TerminalPrepareRestore();
    gDraw.shownValid = false;
    clearok(curscr, TRUE);
    if (gTerminalKept.model != nullptr) TerminalDrawNow(*gTerminalKept.model);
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
    bool found = setupterm(term, gTerminalKept.outFd, &known) == OK && known == 1;
    if (found) del_curterm(cur_term);
    if (!found) SayTerminal(term, "is not in the terminal database", "drawing as ansi");
    SCREEN* screen = newterm(found ? term : kBasicTerm, stdout, stdin);
    if (screen == nullptr) {
        if (found) SayTerminal(term, "cannot be opened", kNoScreen);
        return nullptr;
    }
    if (!TerminalUsable(tigetstr("cup"))) {
        // A terminal that cannot place the cursor cannot show the screen.
        SayTerminal(term, "cannot place the cursor", kNoScreen);
        endwin();
        delscreen(screen);
        tcsetattr(gTerminalKept.outFd, TCSADRAIN, &gTerminalKept.saved);
        return nullptr;
    }
    return screen;
}

}  // namespace

bool TerminalOpen(const ConsoleModel* model) {
    if (gTerminalKept.screen) return true;
    if (!isatty(STDIN_FILENO)) return false;
    if (!isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "doorkit: stdout is not a terminal; %s\n", kNoScreen);
        return false;
    }
    SetLocale();
    if (tcgetattr(STDOUT_FILENO, &gTerminalKept.saved) != 0) return false;
    gTerminalKept.outFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gTerminalKept.outFd < 0) return false;
    SCREEN* screen = StartCurses();
    if (screen == nullptr) {
        close(gTerminalKept.outFd);
        gTerminalKept.outFd = -1;
        return false;
    }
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
    TerminalPrepareRestore();
    tcgetattr(gTerminalKept.outFd, &gTerminalKept.program);
    // Last: ncurses set the terminal's modes through stdout.
    StartCapture();
    gDraw.shownValid = false;
    gDraw.held = false;
    gDraw.bellHeld = false;
    gDraw.lastSentMs = INT64_MIN / 2;
    gTerminalKept.model = model;
    gTerminalKept.screen = true;
    gTerminalTaken = 1;
    gTerminalRestorePending = 1;
    return true;
}

bool TerminalDraw(const ConsoleModel& model) {
    if (!gTerminalKept.screen || !gTerminalTaken) {
        gDraw.held = false;
        return true;
    }
    if (ClockSteadyMs() - gDraw.lastSentMs < kFrameMs) {
        gDraw.held = true;
        return false;
    }
    DrawModel(model);
    return true;
}

void TerminalDrawNow(const ConsoleModel& model) {
    if (gTerminalKept.screen && gTerminalTaken) DrawModel(model);
}

std::int64_t TerminalDrawDueMs() { return gDraw.held ? gDraw.lastSentMs + kFrameMs : -1; }

long TerminalDrawingsSent() { return gDraw.sent; }

void TerminalBell() {
    if (gTerminalKept.screen && gTerminalTaken) gDraw.bellHeld = true;
}

void TerminalNoteContinued() {
    gContinued = 1;
    HostIdleWake();
}

void TerminalNoteResized() {
    gResized = 1;
    HostIdleWake();
}

void TerminalTakeBack() {
    if (gContinued) {
        gContinued = 0;
        if (gTerminalKept.screen && TerminalTakeAgain()) Resize();
        if (gTerminalKept.keysTtyFd >= 0 && !gTerminalTaken && gTerminalRestorePending && TerminalKeysTtyRaw()) gTerminalTaken = 1;
    }
    if (gResized && gTerminalKept.screen && gTerminalTaken) {
        gResized = 0;
        Resize();
    }
}

bool TerminalCloseScreen() {
    TerminalRestore();
    if (!gTerminalKept.screen && gTerminalKept.keysTtyFd < 0) return false;
    gTerminalKept.screen = false;
    gTerminalKept.keysTtyFd = -1;
    gDraw.held = false;
    StopCapture();
    if (gTerminalKept.outFd >= 0) close(gTerminalKept.outFd);
    gTerminalKept.outFd = -1;
    return true;
}
