/*
 * Runs a command through popen and drains its merged output to the end before pclose gives its
 * status.
 */
#include "support/shell_command.h"

#include <cstdio>

bool Shell(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return pclose(pipe) == 0;
}
