// The sysop's terminal as the door's screen: the console model drawn with
// ncursesw, in one write per drawing.
#pragma once

#include <cstdint>

#include "platform/host/console_screen.h"

// Takes over the terminal on stdin/stdout to show 'model'; false when there
// is none to take (after one line on stderr saying why, when a terminal was
// there but cannot show the screen). An unknown TERM draws with a basic
// description.
bool TerminalOpen(const ConsoleModel* model);
// Draws the cells that changed since the last drawing, in one write, at
// most once a frame: true when drawn (or when there is no terminal to draw
// on); false when the last drawing went out less than a frame ago, and this
// one is held until TerminalDrawDueMs. The first drawing after a quiet spell
// goes out at once. A terminal shorter than the screen shows its bottom
// rows, a narrower one its left columns.
bool TerminalDraw(const ConsoleModel& model);
// The same drawing, at once, whatever the frame.
void TerminalDrawNow(const ConsoleModel& model);
// When the held drawing is due, on ClockSteadyMs; -1 when none is held.
std::int64_t TerminalDrawDueMs();
// Drawings sent to the terminal since the program started (tests).
long TerminalDrawingsSent();
// The bell, sounded after the next drawing, so that it comes with what the
// door wrote before it.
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
