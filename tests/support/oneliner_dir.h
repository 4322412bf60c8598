// A door folder for the example one-liner wall: its DOOR.CTL (with the log),
// its news files and the shipped DROP.INI; and the wall's files read back.
#pragma once

#include <string>
#include <vector>

#include "support/tmux_harness.h"

std::string MakeOneLinerDir();
// The one-liner wall started in 'dir' on a terminal of its own, with extra
// "NAME=value" settings and arguments.
DoorRun StartOneLiner(const std::string& dir, const std::vector<std::string>& env = {},
                      const std::vector<std::string>& args = {});
// The lines of a file in 'dir', each without its CR LF; a last line
// without one is kept as "<cut>" and the text.
std::vector<std::string> FileLines(const std::string& path);
