// The installed kit as a door author meets it: `cmake --install` into a
// fresh prefix, then a door in a folder of its own built from that prefix
// alone, for Linux and as a DOS .EXE, and run on a terminal and on DOSBox.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/dosbox_harness.h"
#include "support/shell_command.h"
#include "support/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A fresh prefix with the kit installed into it, and the door's folder.
struct Installed {
    std::string root = MakeScratchDir();
    std::string prefix = root + "/prefix";
    std::string door = root + "/hello";
    std::string log;
    bool ok = false;
    Installed() {
        fs::copy(fs::path(DOORKIT_SOURCE_DIR) / "tests/e2e/fixtures/hello", door);
        ok = Shell("cmake --install " + Quoted(DOORKIT_BUILD_DIR) + " --prefix " + Quoted(prefix), log);
    }
    ~Installed() { fs::remove_all(root); }
};

TEST(InstalledKit, PutsOneHeaderFolderThePackageAndTheDosPiecesInPlace) {
    Installed kit;
    ASSERT_TRUE(kit.ok) << kit.log;
    for (const char* file : {"include/doorkit/door.h", "include/doorkit/door/output.h", "include/doorkit/base/text.h",
                             "include/doorkit/platform/program.h", "lib/libdoorkit.a", "lib/pkgconfig/doorkit.pc",
                             "lib/cmake/doorkit/doorkitConfig.cmake", "lib/cmake/doorkit/dos-toolchain.cmake",
                             "lib/doorkit/dos/libdoorkit_dos.a", "lib/doorkit/dos/dos.ld", "lib/doorkit/dos/dos_exe.ld",
                             "share/doorkit/DROP.INI", "share/doorkit/DOOR.CTL", "share/doorkit/DOOR.SYS",
                             "share/doorkit/DOOR32.SYS"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(kit.prefix) / file)) << file;
    // The emulated PC and the host's own parts stay in the tree.
    EXPECT_FALSE(fs::exists(fs::path(kit.prefix) / "include/doorkit/platform/host"));
    EXPECT_FALSE(fs::exists(fs::path(kit.prefix) / "include/doorkit/platform/pc"));
    std::string out;
    EXPECT_TRUE(Shell("cd " + Quoted(kit.door) + " && export PKG_CONFIG_PATH=" + Quoted(kit.prefix + "/lib/pkgconfig") + " &&" +
                          " g++ " + DOORKIT_DOOR_CXX_FLAGS + " hello.cpp -o hello-pc $(pkg-config --cflags --libs doorkit)",
                      out))
        << out;
    // The C++ runtime is linked in on this route as on the CMake one.
    std::string needed;
    EXPECT_TRUE(Shell("objdump -p " + Quoted(kit.door + "/hello-pc") + " | grep NEEDED", needed)) << needed;
    EXPECT_EQ(needed.find("libstdc++"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libgcc_s"), std::string::npos) << needed;
}

// The Linux door on a terminal of its own with the installed DOOR.CTL and
// DROP.INI, logged on locally.
void RunOnATerminal(const std::string& program, const std::string& prefix) {
    std::string dir = MakeScratchDir();
    for (const char* file : {"DOOR.CTL", "DROP.INI"})
        fs::copy_file(fs::path(prefix) / "share/doorkit" / file, fs::path(dir) / file);
    DoorRun run = StartProgram({"sh", "-c", "cd " + Quoted(dir) + " && exec " + Quoted(program)});
    EXPECT_TRUE(WaitForText(run, "Please enter your name")) << ScreenText(run);
    TypeText(run, "John Smith");
    SendKeys(run, "Enter");
    EXPECT_TRUE(WaitForText(run, "Your favourite BBS? ")) << ScreenText(run);
    EXPECT_NE(ScreenText(run).find("Hello, John"), std::string::npos);
    TypeText(run, "The Wall");
    SendKeys(run, "Enter");
    EXPECT_TRUE(WaitForText(run, "The Wall, a fine choice.")) << ScreenText(run);
    EXPECT_EQ(WaitForExit(run), 0);
    StopDoor(run);
    fs::remove_all(dir);
}

// The .EXE on DOSBox with the same keys typed ahead.
void RunOnDosBox(const std::string& com) {
    std::string drive = MakeDosDrive();
    fs::copy_file(com, drive + "/HELLO.EXE");
    WriteDosKeys(drive, "KEYS.BIN", BiosKeys("John Smith\rThe Wall\r"));
    EXPECT_TRUE(RunDosBox(drive, {"KEYS KEYS.BIN", "CLS", "HELLO", "IF ERRORLEVEL 1 GOTO done", "SNAP SCREEN.BIN",
                                  ":done"}))
        << ReadWholeFile(drive + "/dosbox.log");
    TextScreen screen;
    EXPECT_TRUE(ReadSnap(drive + "/SCREEN.BIN", screen));
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += TextScreenRow(screen, r) + "\n";
    EXPECT_NE(rows.find("Hello, John"), std::string::npos) << rows;
    EXPECT_NE(rows.find("Your favourite BBS? The Wall"), std::string::npos) << rows;
    EXPECT_NE(rows.find("The Wall, a fine choice."), std::string::npos) << rows;
    fs::remove_all(drive);
}

TEST(InstalledKit, ADoorOutsideTheTreeBuildsFromThePrefixAloneAndRunsOnBothBuilds) {
    Installed kit;
    ASSERT_TRUE(kit.ok) << kit.log;
    std::string build = kit.door + "/build";
    std::string log;
    ASSERT_TRUE(Shell("cmake -S " + Quoted(kit.door) + " -B " + Quoted(build) + " -DCMAKE_PREFIX_PATH=" +
                          Quoted(kit.prefix) + " -DCMAKE_CXX_FLAGS=" + Quoted(DOORKIT_DOOR_CXX_FLAGS) +
                          " && cmake --build " + Quoted(build) + " -j 4",
                      log))
        << log;
    EXPECT_NE(ReadWholeFile(build + "/HELLO.SIZE").find("HELLO own code"), std::string::npos);
    // The package brings the kit's language standard; the door's project names none.
    EXPECT_NE(ReadWholeFile(build + "/CMakeFiles/hello.dir/flags.make").find("-std=gnu++20"), std::string::npos);
    // No build file of the door names the kit's source or build tree.
    std::string found;
    Shell("grep -rlF -e " + Quoted(DOORKIT_SOURCE_DIR) + " -e " + Quoted(DOORKIT_BUILD_DIR) + " " + Quoted(build) +
              " --include='*.txt' --include='*.make' --include='*.cmake' --include='*.json'",
          found);
    EXPECT_EQ(found, "");
    RunOnATerminal(build + "/hello", kit.prefix);
    RunOnDosBox(build + "/HELLO.EXE");
}

// A checkout cloned to ~/doorkit, the natural name: a door whose search
// path is $HOME or ~/doorkit must not take the source tree for the package.
TEST(InstalledKit, TheCheckoutIsNeverFoundAsThePackage) {
    std::string home = MakeScratchDir();
    fs::create_directory_symlink(DOORKIT_SOURCE_DIR, fs::path(home) / "doorkit");
    fs::create_directories(fs::path(home) / "probe");
    std::FILE* f = std::fopen((home + "/probe/CMakeLists.txt").c_str(), "w");
    std::fputs("cmake_minimum_required(VERSION 3.20)\nproject(probe NONE)\nfind_package(doorkit CONFIG QUIET)\n"
               "message(STATUS \"doorkit found: ${doorkit_FOUND} ${doorkit_DIR}\")\n",
               f);
    std::fclose(f);
    for (std::string prefix : {home, home + "/doorkit"}) {
        std::string out;
        EXPECT_TRUE(Shell("cmake -S " + Quoted(home + "/probe") + " -B " + Quoted(home + "/build") +
                              " -DCMAKE_PREFIX_PATH=" + Quoted(prefix),
                          out))
            << out;
        EXPECT_NE(out.find("doorkit found: 0 doorkit_DIR-NOTFOUND"), std::string::npos) << prefix << "\n" << out;
        fs::remove_all(home + "/build");
    }
    fs::remove_all(home);
}

}  // namespace
