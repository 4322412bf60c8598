#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_files.h"

namespace {

void WriteCommand(const std::string& name, const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
    chmod(name.c_str(), 0755);
}

TEST(SetupScript, AUserWhoIsNotRootIsToldBothWays) {
    // A machine where every package is missing and the user is not root.
    ScopedScratchDir dir;
    WriteCommand("id", "echo 1000");
    WriteCommand("dpkg-query", "exit 1");
    // The scratch folder leads PATH and hides the real commands; the rest of PATH still supplies
    // the other tools.
    std::string command = "PATH=\"" + dir.path + ":$PATH\" bash \"" DOORKIT_SOURCE_DIR "/scripts/setup.sh\" 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_NE(pclose(p), 0);
    EXPECT_NE(out.find("setup: install them as root with: apt-get install g++ "), std::string::npos) << out;
    EXPECT_NE(out.find("setup: or, where sudo is set up: sudo apt-get install g++ "), std::string::npos) << out;
}

}  // namespace
