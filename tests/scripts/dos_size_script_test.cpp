// The size report of a DOS door, run on the game door's own link: with the
// heap the kit's files need it is written and the build goes on; asked for
// more heap than the door has left, it fails, shows the report and takes the
// program away.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

struct SizeCase {
    long need;
    bool builds;
};

TEST(DosSizeScript, ADoorThatCannotHoldTheKitsFilesFailsTheBuildWithItsReport) {
    const fs::path dos = DOORKIT_DOS_DIR;
    const SizeCase cases[] = {{DOORKIT_DOS_FILES_HEAP, true}, {60000, false}};
    for (const SizeCase& c : cases) {
        ScopedScratchDir dir;
        for (const char* f : {"GUESS.map", "GUESS.EXE", "GUESS.elf"}) fs::copy_file(dos / f, fs::path(dir.path) / f);
        std::string command = "sh \"" DOORKIT_SOURCE_DIR "/scripts/dos_size.sh\" GUESS.map GUESS.EXE GUESS CMakeFiles/GUESS.elf.dir/ \"" +
                              (dos / "doorkit_dos.parts").string() + "\" GUESS.elf " + std::to_string(c.need) +
                              " GUESS.SIZE 2>&1";
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = pclose(p);
        std::string report = ReadWholeFile(dir.path + "/GUESS.SIZE");
        EXPECT_NE(report.find("heap left"), std::string::npos) << report;
        EXPECT_EQ(status == 0, c.builds) << out;
        EXPECT_EQ(fs::exists(dir.path + "/GUESS.EXE"), c.builds) << c.need;
        if (!c.builds) {
            EXPECT_NE(out.find(report), std::string::npos) << out;
            EXPECT_NE(out.find("GUESS cannot hold the kit's own files"), std::string::npos) << out;
        }
    }
}

}  // namespace
