#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch_files.h"

namespace {

void WriteCommand(const std::string& name, const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
    chmod(name.c_str(), 0755);
}

// Runs the set-up script with the scratch folder's commands first on PATH;
// its output, and whether it ended with 0.
bool RunSetup(const std::string& dir, const std::string& args, std::string& out) {
    std::string command =
        "PATH=\"" + dir + ":$PATH\" bash \"" DOORKIT_SOURCE_DIR "/scripts/setup.sh\" " + args + " 2>&1";
    out.clear();
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0;
}

TEST(SetupScript, AUserWhoIsNotRootIsToldBothWays) {
    // A machine where every package is missing and the user is not root.
    ScopedScratchDir dir;
    WriteCommand("id", "echo 1000");
    WriteCommand("dpkg-query", "exit 1");
    std::string out;
    EXPECT_FALSE(RunSetup(dir.path, "", out));
    EXPECT_NE(out.find("setup: install them as root with: apt-get install g++ "), std::string::npos) << out;
    EXPECT_NE(out.find("setup: or, where sudo is set up: sudo apt-get install g++ "), std::string::npos) << out;
}

// The packages apt-get was asked to install, one run of the script each.
std::set<std::string> Installed(const std::string& file) {
    std::ifstream in(file);
    std::set<std::string> packages;
    std::string word;
    while (in >> word)
        if (word[0] != '-' && word != "install" && word != "update") packages.insert(word);
    return packages;
}

TEST(SetupScript, EachModeAsksForItsOwnPackages) {
    // Root on a fresh machine: nothing installed, apt-get records what it is
    // asked for.
    const std::set<std::string> door = {"g++", "cmake", "make", "pkg-config", "libncurses-dev", "libtelnet-dev"};
    const std::set<std::string> suite = {"g++-multilib", "binutils", "libgtest-dev", "libgmock-dev", "zlib1g-dev",
                                         "tmux", "telnet", "socat", "libvterm-dev", "dosbox"};
    struct Case {
        const char* args;
        std::set<std::string> more;  // beyond the door's own
    };
    std::set<std::string> fuzz = suite;
    fuzz.insert({"clang", "libclang-rt-dev"});
    for (const Case& c : {Case{"", {}}, Case{"--test", suite}, Case{"--fuzz", fuzz}}) {
        SCOPED_TRACE(c.args);
        ScopedScratchDir dir;
        WriteCommand("id", "echo 0");
        WriteCommand("dpkg-query", "exit 1");
        WriteCommand("apt-get", "echo \"$@\" >> \"" + dir.path + "/asked\"");
        std::string out;
        EXPECT_TRUE(RunSetup(dir.path, c.args, out)) << out;
        std::set<std::string> want = door;
        want.insert(c.more.begin(), c.more.end());
        EXPECT_EQ(Installed(dir.path + "/asked"), want) << out;
    }
}

TEST(SetupScript, AMachineWithEverythingAsksForNothingAndAnUnknownModeIsRefused) {
    ScopedScratchDir dir;
    WriteCommand("id", "echo 0");
    WriteCommand("dpkg-query", "printf 'install ok installed'");
    WriteCommand("apt-get", "echo \"$@\" >> \"" + dir.path + "/asked\"");
    std::string out;
    EXPECT_TRUE(RunSetup(dir.path, "--test", out)) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/asked"));
    EXPECT_FALSE(RunSetup(dir.path, "--everything", out));
    EXPECT_NE(out.find("setup: --everything is no set this script knows"), std::string::npos) << out;
}

}  // namespace
