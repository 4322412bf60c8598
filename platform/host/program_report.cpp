#include "platform/host/program_report.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/console_host.h"
#include "platform/program.h"

namespace {

// Lines reported while the sysop's terminal is also standard error: written
// once the terminal is put back, where they stay in sight below the door's
// last picture.
std::string gReports;

}  // namespace

void ProgramReport(const String& line) {
    std::string text = "doorkit: " + std::string(line.chars, static_cast<std::size_t>(line.length)) + "\n";
    if (ConsoleHostIsTerminal() && isatty(STDERR_FILENO)) {
        gReports += text;
    } else {
        std::fputs(text.c_str(), stderr);
    }
}

void ProgramReportsFlush() {
    std::fputs(gReports.c_str(), stderr);
    gReports.clear();
}
