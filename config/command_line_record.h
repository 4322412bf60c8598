// What the command line chose that later start-up steps must still know. A
// record of its own, so that the readers after the command line depend on
// its choices and not on its parser.
#pragma once

#include <cstdint>

struct CommandLineRecord {
    bool NodeGiven;               // /N named the node; the drop file then leaves it alone
    std::uint8_t ForcedGraphics;  // mode forced by /A, /R or /M; 0 = none
};

extern CommandLineRecord CommandLine;

// Forgets what an earlier parse chose.
void CommandLineReset();
