// A shell command run to its end, for the tests that drive the build and
// the installed kit as an author would from a shell.
#pragma once

#include <string>

// Runs command under sh; output gets its stdout and stderr, and the answer
// is whether it ended with 0.
bool Shell(const std::string& command, std::string& output);
