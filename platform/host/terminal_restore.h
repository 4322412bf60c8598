// The one way the sysop's terminal is put back, from the exit and from
// signal handlers alike: everything it writes is made ready beforehand, so
// that putting back only copies bytes (async-signal-safe).
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "platform/host/console_screen.h"

constexpr int kRestoreMax = 512;
// The exit picture, made ready beforehand so that a signal handler only
// copies bytes: one colour change and one character's bytes at most.
constexpr int kPictureStyleMax = 96;
constexpr int kPictureGlyphMax = 24;
constexpr int kPictureMoveMax = 24;

// The door's last picture in the terminal's own bytes.
struct TerminalPicture {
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

// What the terminal was found as, and what puts it back.
struct TerminalKept {
    bool screen;         // the door's screen is drawn on the terminal
    int outFd = -1;      // the terminal, on a descriptor of its own
    // A memory file on stdout while the door runs the terminal: ncurses'
    // output gathers there and reaches the terminal in one write a drawing.
    int drawFd = -1;
    termios saved;       // as the terminal was found
    termios program;     // as the door runs it
    // The terminal on stdin read raw for keys while the screen is not shown.
    int keysTtyFd = -1;
    termios keysTtySaved;
    // What endwin would send, and what takes the terminal again after a stop.
    char restore[kRestoreMax];
    int restoreLength;
    char take[kRestoreMax];
    int takeLength;
    bool alternateScreen;
    int shownRows;     // rows and columns of the screen the terminal shows
    int shownColumns;
    TerminalPicture picture;
    const ConsoleModel* model;  // whose last picture is left
};

extern TerminalKept gTerminalKept;
// The terminal is in the door's mode / its final restore is still to come.
extern volatile sig_atomic_t gTerminalTaken;
extern volatile sig_atomic_t gTerminalRestorePending;

// Writes all of 'bytes' to the terminal; async-signal-safe.
void TerminalWriteAll(const char* bytes, std::size_t count);
// A terminfo string that the terminal has (tigetstr gives -1 for no such name).
bool TerminalUsable(const char* cap);
// Appends a terminfo string to a prepared byte sequence, as far as it fits.
void TerminalAppend(char* buffer, int max, int& length, const char* s);
template <int N>
void TerminalAppend(char (&buffer)[N], std::uint8_t& length, const char* s) {
    int l = length;
    TerminalAppend(buffer, N, l, s);
    length = static_cast<std::uint8_t>(l);
}
// Makes the put-back and take-again sequences ready for the terminal's
// current size (the picture's glyphs and styles come with the drawing).
void TerminalPrepareRestore();
// Takes the terminal again after a stop, as the door runs it (stdout on the
// drawing's memory file again); false when it was not given up.
bool TerminalTakeAgain();

// The keys' terminal on stdin in the mode keys are read in, raw and
// unechoed; false when it cannot be.
bool TerminalKeysTtyRaw();
// Takes the terminal on stdin for raw keys, its settings kept for the
// restore; false when it cannot be.
bool TerminalKeysTtyTake();

// Restore step of the one way out (async-signal-safe, runs once): the
// terminal's settings and stdout back as they were found, the door's last picture left
// on the normal screen (the rows up to the last non-blank one, in their
// colours, the cursor below them), and keys the door did not read dropped,
// so that the shell never runs them.
void TerminalRestore();
// Hands the terminal back for a stop, stdout on it again, the picture left
// out (async-signal-safe).
void TerminalRelease();
// The caller turned out to be on stdin and stdout: the terminal's settings
// go back as found, without the door's picture, and no final restore is to
// come.
void TerminalGiveUp();
