// The command line: one switch per argument, written into DoorState.
#pragma once

#include <cstdint>

// What the command line chose that later start-up steps must still know.
struct CommandLineRecord {
    bool NodeGiven;               // /N named the node; the drop file then leaves it alone
    std::uint8_t ForcedGraphics;  // mode forced by /A, /R or /M; 0 = none
};

extern CommandLineRecord CommandLine;

// Forgets what an earlier parse chose.
void CommandLineReset();
// Reads every argument into DoorState; /? shows the help screen and ends.
void ParseCommandLine();
// The help screen on the local console, then the end of the program.
[[noreturn]] void ShowCommandHelp();
