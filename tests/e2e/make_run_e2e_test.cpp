// `make run` as a newcomer types it, into a build folder of its own: it
// builds the door alone, says nothing of the build, and runs the door on a
// copy of the example files; `make install` refuses a prefix inside the checkout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch_files.h"
#include "support/shell_command.h"

namespace {

namespace fs = std::filesystem;

TEST(MakeRun, BuildsTheDoorAloneQuietlyAndRunsItOnTheExampleFiles) {
    std::string build = MakeScratchDir();
    std::string out;
    // No terminal here, so the door shows its help on a screen nobody sees
    // and ends: the whole run, set-up and build included, says nothing.
    ASSERT_TRUE(Shell("cd '" DOORKIT_SOURCE_DIR "' && make run JOBS=4 'ARGS=/?' BUILD='" + build + "' </dev/null", out))
        << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::exists(fs::path(build) / "testdoor"));
    for (const char* file : {"run/DOOR.CTL", "run/DROP.INI", "run/DOOR.SYS"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(build) / file)) << file;
    for (const char* other : {"tests/doorkit_tests", "dos/TESTDOOR.EXE", "examples/oneliner/oneliner", "tools/ansi-render"})
        EXPECT_FALSE(fs::exists(fs::path(build) / other)) << other;
    fs::remove_all(build);
}

TEST(MakeInstall, APrefixInsideTheCheckoutIsRefusedBeforeAnyBuild) {
    for (const char* prefix : {DOORKIT_SOURCE_DIR, DOORKIT_SOURCE_DIR "/kit", "."}) {
        std::string out;
        EXPECT_FALSE(Shell(std::string("make -C '" DOORKIT_SOURCE_DIR "' install BUILD=/nonexistent PREFIX='") + prefix + "'", out));
        EXPECT_NE(out.find("is inside this checkout"), std::string::npos) << prefix << "\n" << out;
    }
    EXPECT_FALSE(fs::exists(DOORKIT_SOURCE_DIR "/kit"));
}

}  // namespace
