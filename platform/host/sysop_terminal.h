// The sysop's real terminal: drawing the console model with ncursesw and
// turning terminal input into PC keys.
#pragma once

#include "platform/host/console_host.h"

// Takes over the terminal on stdin/stdout; false when there is none to take
// (after one line on stderr saying why, when a terminal was there but cannot
// show the screen). An unknown TERM draws with a basic description.
bool TerminalOpen();
// The console stays headless: keys come from stdin when it is a pipe, a
// regular file or a terminal (which is then read raw and put back at exit).
void TerminalStartHeadless();
// Reads local keys from 'fd' while no terminal is open, when it is a pipe
// or a regular file; -1 (or any other kind of descriptor) reads none.
void TerminalReadInputFrom(int fd);
// Draws the cells that changed since the last drawing, in one write. A
// terminal shorter than the screen shows its bottom rows, a narrower one
// its left columns.
void TerminalDraw(const ConsoleModel& model);
void TerminalBell();

// Restore step of the one way out (async-signal-safe, runs once): the
// terminal's settings back as they were found, the door's last picture left
// on the normal screen (the rows up to the last non-blank one, in their
// colours, the cursor below them), and keys the door did not read dropped,
// so that the shell never runs them.
void TerminalRestore();
// Hands the terminal back for a stop, the picture left out
// (async-signal-safe).
void TerminalRelease();
// The door was continued, or the terminal changed size: the main thread
// takes the terminal again and draws everything at its next input check.
// Async-signal-safe; both wake the idle wait.
void TerminalNoteContinued();
void TerminalNoteResized();
// TerminalRestore, then the descriptors closed; safe to call twice.
void TerminalClose();

// The caller turned out to be on stdin and stdout: their settings go back as
// found, without the door's picture, and no keys are read from them again.
void TerminalGiveUp();

// The descriptor local keys arrive on, -1 for none.
int TerminalInputFd();
// Reads what the input descriptor holds, without waiting, and decodes it
// into the key queue.
void TerminalTakeInput();
// Milliseconds until a pending lone ESC must be taken as the Esc key; -1 when
// nothing is pending.
int TerminalEscapeDelayMs();
// The local key source has ended for good (its end of file, a hang-up, or
// none at all at start) and no half-read key is pending.
bool TerminalKeysEnded();
