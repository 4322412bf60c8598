// The sysop's terminal as the door's screen: the console model drawn with
// ncursesw, in one write per drawing.
#pragma once

#include "platform/host/console_screen.h"

// Takes over the terminal on stdin/stdout to show 'model'; false when there
// is none to take (after one line on stderr saying why, when a terminal was
// there but cannot show the screen). An unknown TERM draws with a basic
// description.
bool TerminalOpen(const ConsoleModel* model);
// Draws the cells that changed since the last drawing, in one write. A
// terminal shorter than the screen shows its bottom rows, a narrower one
// its left columns.
void TerminalDraw(const ConsoleModel& model);
void TerminalBell();
// The door was continued, or the terminal changed size: the main thread
// takes the terminal again and draws everything at its next input check.
// Async-signal-safe; both wake the idle wait.
void TerminalNoteContinued();
void TerminalNoteResized();
// What a continue or a new size asked for: the terminal taken again (the
// keys' terminal too) and drawn whole.
void TerminalTakeBack();
// The restore, then the descriptors closed; false when nothing was open.
bool TerminalCloseScreen();
