// A fresh local door for unit tests: the world reset, then the door's
// colours, ASCII graphics, local mode and a clock fixed at 'now', the door
// started at it.
#pragma once

#include <string>

#include "platform/clock.h"
#include "support/screen_cells.h"

void ResetDoorWorld(ClockTime now = ClockTime{10, 0, 0, 0});
// Local keys as a terminal sends them.
void TypeKeys(const std::string& bytes);
void PressExtended(int scanCode);

// For death tests: at the child's exit, writes every non-blank row to stderr
// as "row R [text] attr XX" (trailing blanks dropped, the attribute of the
// row's first cell), then "cursor C,R" and "releases N", so that the parent
// can match what the exit left on the screen.
void ReportScreenAtExit();
