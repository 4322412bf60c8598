// The lines a door leaves for whoever started it (ProgramReport): on
// stderr at once, or, while the sysop's screen hides stderr, kept until the
// terminal is back.
#pragma once

// The kept lines onto stderr, as the door ends.
void ProgramReportsFlush();
