// The command line: one switch per argument, written into DoorState and the
// command-line record.
#pragma once

#include "config/command_line_record.h"

// Reads every argument into DoorState; /? shows the help screen and ends.
void ParseCommandLine();
