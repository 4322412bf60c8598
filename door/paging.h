// Paging the door's own output: lines counted as they go out, and the "more"
// prompt ShowFile asks after each screenful. A screenful is the caller's page
// length from the drop file where it gives one (2 rows or more), else 24;
// the prompt takes its last row.
#pragma once

#include "base/text.h"

// Starts a paged run at the top of a screenful, with prompts on.
void PageStart();
// Prints the line and a line end, counting the rows it takes (80 columns
// each), and asks for more once a screenful is out: continue, stop, or
// non-stop (no more prompts in this run). False once the caller chose to
// stop, at the prompt after this line or before it: no line is shown then
// until the next PageStart.
bool PagePrintLn(const String& text);
// Whether the caller stopped this run.
bool PageStopped();
// The rows of a screenful for this caller.
int PageRows();
