/*
 * Holds the one shared command-line record, zeroed at start and by reset.
 */
#include "config/command_line_record.h"

CommandLineRecord CommandLine{};

void CommandLineReset() { CommandLine = {}; }
