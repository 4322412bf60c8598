// The DOS build of the test door on DOSBox's PC, run local with typed-ahead
// keys: what it leaves in video memory must be what the Linux build leaves
// on its headless screen for the same keys, cell for cell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/test_door.h"
#include "door/exits.h"
#include "door/startup.h"
#include "platform/keys.h"
#include "platform/host/console_host.h"
#include "platform/program.h"
#include "support/dosbox_harness.h"
#include "support/help_screen.h"
#include "support/tmux_harness.h"

namespace {

// The status line's countdown seconds depend on when each run happened.
constexpr int kStatusRow = 25;
constexpr int kSecondsColumn = 78;

const char* gLinuxScreenFile = nullptr;

void WriteLinuxScreen() {
    std::FILE* out = std::fopen(gLinuxScreenFile, "wb");
    if (out == nullptr) return;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            std::fputc(gConsole.chars[r][c], out);
            std::fputc(gConsole.attrs[r][c], out);
        }
    std::fputc(gConsole.column, out);
    std::fputc(gConsole.row, out);
    std::fclose(out);
}

// The Linux build's door in a child process, headless, with the keys in its
// console's queue; its screen as the door ended.
bool LinuxScreen(const std::string& dir, const std::vector<std::string>& args, const std::vector<BiosKey>& keys,
                 TextScreen& screen) {
    std::string file = dir + "/LINUX.BIN";
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        setenv("DOORKIT_CONSOLE", "headless", 1);
        static std::vector<std::string> argStore;
        static std::vector<char*> argv;
        argStore = {"testdoor"};
        argStore.insert(argStore.end(), args.begin(), args.end());
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        static std::string path = file;
        gLinuxScreenFile = path.c_str();
        std::atexit(WriteLinuxScreen);
        PlatformStart(static_cast<int>(argStore.size()), argv.data());
        for (BiosKey k : keys) {
            if ((k & 0xFF) == 0)
                ConsoleKeyPushExtended(static_cast<std::uint8_t>(k >> 8));
            else
                ConsoleKeyPush(static_cast<std::uint8_t>(k & 0xFF));
        }
        DoorStartSequence();
        TestDoor();
        DoorEnd();
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadSnap(file, screen);
}

// The door on DOSBox from a clear screen; false unless it ended with exit code 0.
bool DosScreen(const std::string& drive, const std::string& args, const std::vector<BiosKey>& keys,
               TextScreen& screen) {
    WriteDosKeys(drive, "KEYS.BIN", keys);
    bool ran = RunDosBox(drive, {"KEYS KEYS.BIN", "CLS", "TESTDOOR" + args, "IF ERRORLEVEL 1 GOTO failed",
                                 "SNAP SCREEN.BIN", "GOTO done", ":failed", "SNAP FAILED.BIN", ":done"});
    return ran && ReadSnap(drive + "/SCREEN.BIN", screen);
}

struct ScreenCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<BiosKey> keys;
};

std::vector<BiosKey> Join(std::initializer_list<std::vector<BiosKey>> parts) {
    std::vector<BiosKey> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}


class DosDoor : public ::testing::Test {
protected:
    void SetUp() override {
        drive_ = MakeDosDrive();
        linuxDir_ = MakeExampleDoorDir();
    }
    void TearDown() override {
        std::filesystem::remove_all(drive_);
        std::filesystem::remove_all(linuxDir_);
    }
    std::string drive_, linuxDir_;
};

TEST_F(DosDoor, ScreensMatchTheLinuxBuildCellForCell) {
    const ScreenCase cases[] = {
        {"whole run", {}, BiosKeys("John Smith\rhello\rk42\r")},
        {"editing, status help and more time", {},
         Join({BiosKeys("John Smith\r"), {ExtendedKey(kF1)}, BiosKeys("helxo\b\blo wrld\x1bhello world\r"),
               {ExtendedKey(kF7)}, BiosKeys("k500\r")})},
        {"sysop ejects the caller", {}, Join({BiosKeys("Jane Doe\rhi\r"), {ExtendedKey(kF10)}})},
        {"help screen", {"/?"}, {}},
        // The line chat's Enters take the sysop down to the window's last
        // row; the split chat's clear screens must blank it too.
        {"clear screen with text on row 24", {},
         Join({BiosKeys("John Smith\r"), {ExtendedKey(kF2)}, BiosKeys(std::string(19, '\r') + "edge\x1b" "abc"),
               {ExtendedKey(kF3)}, BiosKeys("\x1b\rk42\r")})},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(drive_))
            if (e.path().extension() == ".BIN") std::filesystem::remove(e.path());
        std::string args;
        for (const auto& a : c.args) args += " " + a;
        TextScreen onLinux, dos;
        ASSERT_TRUE(LinuxScreen(linuxDir_, c.args, c.keys, onLinux));
        ASSERT_TRUE(DosScreen(drive_, args, c.keys, dos)) << ReadWholeFile(drive_ + "/dosbox.log");
        for (int r = 1; r <= kScreenRows; ++r)
            for (int col = 1; col <= kScreenColumns; ++col) {
                if (r == kStatusRow && col >= kSecondsColumn) continue;
                ASSERT_EQ(dos.chars[r - 1][col - 1], onLinux.chars[r - 1][col - 1])
                    << "column " << col << ", row " << r << "\nDOS:\n" << TextScreenDump(dos) << "Linux:\n"
                    << TextScreenDump(onLinux);
                ASSERT_EQ(dos.attrs[r - 1][col - 1], onLinux.attrs[r - 1][col - 1]) << "column " << col << ", row " << r;
            }
        EXPECT_EQ(dos.column, onLinux.column);
        EXPECT_EQ(dos.row, onLinux.row);
    }
}

TEST_F(DosDoor, HelpShowsTheSixteenLines) {
    TextScreen dos;
    ASSERT_TRUE(DosScreen(drive_, " /?", {}, dos)) << ReadWholeFile(drive_ + "/dosbox.log");
    for (int i = 0; i < kHelpScreenLines; ++i) EXPECT_EQ(TextScreenRow(dos, i + 1), kHelpScreen[i]) << "line " << i + 1;
}

}  // namespace

namespace {

// The door's code has a segment of its own; its data segment keeps at least
// 32 KiB of heap beside the stack.
TEST(DosBuild, TheDoorKeepsThirtyTwoKiBOfHeap) {
    std::string report = ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/TESTDOOR.SIZE");
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(DOORKIT_DOS_DIR) / "TESTDOOR.EXE"), 0u);
    EXPECT_GE(DosSizeFigure("TESTDOOR", "heap left"), 32 * 1024) << report;
    EXPECT_GE(DosSizeFigure("TESTDOOR", "stack"), 8 * 1024) << report;
}

// The author's services the test door never calls are not in its program,
// the modules that take part in every key wait and end among them.
TEST(DosBuild, WhatTheTestDoorDoesNotCallIsNotLinked) {
    std::string map = ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/TESTDOOR.map");
    ASSERT_NE(map.find("LoadDropFile()"), std::string::npos);
    for (const char* verb : {"WhoEnter(", "WhoAtKeyWait()", "WhoAtEnd()", "RandomNext()", "PagePrintLn(", "DrawBox(",
                             "InputDate(", "MenuChoose(", "FileSeek(", "FileReadRecord(", "FileLockRange("})
        EXPECT_EQ(map.find(verb), std::string::npos) << verb;
}

}  // namespace

namespace {

// A door compiled for Linux is not told it is the DOS build (PLATFORM below
// checks that the DOS build is).
TEST(DosPlatform, OnlyTheDosBuildDefinesItsName) {
#ifdef DOORKIT_DOS
    ADD_FAILURE() << "DOORKIT_DOS is defined for Linux";
#endif
}

// The platform's verbs on DOSBox's PC, as the PLATFORM program checks them.
TEST(DosPlatform, VectorsPauseHeapAndClockHoldOnThePc) {
    std::string drive = MakeDosDrive();
    ASSERT_TRUE(RunDosBox(drive, {"PLATFORM RESULT.TXT"})) << ReadWholeFile(drive + "/dosbox.log");
    std::string result = ReadWholeFile(drive + "/RESULT.TXT");
    EXPECT_EQ(result,
              "vector-reads-back=1\r\nroutine-entered=1\r\nvector-given-back=1\r\npause-half-a-second=1\r\n"
              "heap-gives-and-refuses=1\r\nheap-takes-back=1\r\nclock-in-range=1\r\nblock-given-back=1\r\n"
              "dos-build-defined=1\r\n");
    std::filesystem::remove_all(drive);
}

}  // namespace

namespace {

// The README with each line break read as a blank, as a command in running
// text may be broken over two lines.
std::string ReadmeText() {
    std::string text = ReadWholeFile(std::string(DOORKIT_SOURCE_DIR) + "/README.md");
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// The README's DOSBox lines end with the door; the headless one, run as
// written with the test door for the author's, ends by itself.
TEST(DosBoxReadme, TheHeadlessLineEndsWithTheDoor) {
    std::string readme = ReadmeText();
    ASSERT_NE(readme.find("dosbox -c \"mount c $PWD\" -c \"c:\" -c \"HELLO\" -c exit"), std::string::npos);
    std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -c \"mount c $PWD\" -c \"c:\" -c \"HELLO /?\" -c exit";
    ASSERT_NE(readme.find(command), std::string::npos) << command;
    command.replace(command.find("HELLO"), 5, "TESTDOOR");
    std::string drive = MakeDosDrive();
    // DOSBox keeps its own settings under HOME.
    std::string shell = "cd '" + drive + "' && HOME='" + drive + "' timeout 60 " + "sh -c '" + command +
                        "' >dosbox.log 2>&1";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(shell.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadWholeFile(drive + "/dosbox.log");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::filesystem::remove_all(drive);
}

}  // namespace
