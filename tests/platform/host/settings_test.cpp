#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the test door's help screen with extra settings; returns what it wrote
// to stderr and its exit status.
std::string HelpRunStderr(const std::string& env, int* status) {
    // The text in env is pasted in as shell source, so its quotes and $(printf ...) are expanded
    // by the shell. It follows DOORKIT_CONSOLE=headless because env lets the later assignment win,
    // which the DOORKIT_CONSOLE=window row needs. The order of redirections matters too: 2>&1
    // first points stderr at the pipe, then stdout alone goes to /dev/null.
    std::string command = "cd \"" DOORKIT_SOURCE_DIR "\" && env DOORKIT_CONSOLE=headless " + env +
                          " \"" DOORKIT_TESTDOOR "\" /? 2>&1 >/dev/null </dev/null";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(Settings, UnusableValuesWarnOnceAndFallBack) {
    struct Case {
        const char* env;
        const char* warning;
    };
    for (Case c : {Case{"DOORKIT_HEAP=lots", "doorkit: DOORKIT_HEAP=\"lots\" is not usable; using 655360\n"},
                   Case{"DOORKIT_HOST=vax", "doorkit: DOORKIT_HOST=\"vax\" is not usable; using dos\n"},
                   Case{"DOORKIT_CLOCK_RATE=-3", "doorkit: DOORKIT_CLOCK_RATE=\"-3\" is not usable; using 1\n"},
                   Case{"DOORKIT_CONSOLE=window", "doorkit: DOORKIT_CONSOLE=\"window\" is not usable; using terminal\n"},
                   Case{"DOORKIT_COLOUR=red", "doorkit: DOORKIT_COLOUR is not a setting; ignored\n"},
                   Case{"DOORKIT_HEAP=4096 DOORKIT_HOST=os2 DOORKIT_CLOCK_RATE=60", ""},
                   // One rule for every setting: blanks around ignored, decimal only,
                   // empty warns, control bytes shown in caret form.
                   Case{"DOORKIT_HEAP=", "doorkit: DOORKIT_HEAP=\"\" is not usable; using 655360\n"},
                   Case{"DOORKIT_HOST=' '", "doorkit: DOORKIT_HOST=\" \" is not usable; using dos\n"},
                   Case{"DOORKIT_HEAP=' 4096' DOORKIT_CLOCK_RATE='2.5 ' DOORKIT_HOST='\tos2 '", ""},
                   Case{"DOORKIT_CLOCK_RATE=0x10", "doorkit: DOORKIT_CLOCK_RATE=\"0x10\" is not usable; using 1\n"},
                   Case{"DOORKIT_CLOCK_RATE=1e3", "doorkit: DOORKIT_CLOCK_RATE=\"1e3\" is not usable; using 1\n"},
                   Case{"DOORKIT_CLOCK_RATE=inf", "doorkit: DOORKIT_CLOCK_RATE=\"inf\" is not usable; using 1\n"},
                   Case{"DOORKIT_HEAP=0x1000", "doorkit: DOORKIT_HEAP=\"0x1000\" is not usable; using 655360\n"},
                   Case{"DOORKIT_HOST=\"$(printf '\\033[2Jvax\\007')\"", "doorkit: DOORKIT_HOST=\"^[[2Jvax^G\" is not usable; using dos\n"},
                   Case{"\"$(printf 'DOORKIT_\\033]0;x\\007')=1\"", "doorkit: DOORKIT_^[]0;x^G is not a setting; ignored\n"},
                   Case{"DOORKIT_COM1=\"$(printf 'connect:\\033[2J:23')\"",
                        "doorkit: DOORKIT_COM1=\"connect:^[[2J:23\" is no endpoint (none, stdio, "
                        "listen:HOST:PORT, connect:HOST:PORT, fd:N or a device path); the port has no carrier\n"},
                   // Descriptor 3 never handed over: the kit's own descriptors are not the caller's.
                   Case{"DOORKIT_COM1=fd:3 3<&-", "doorkit: COM1: fd:3 is not open: Bad file descriptor; the port has no carrier\n"},
                   Case{"DOORKIT_COM1=\"$(printf '\\033[31m')\"", "doorkit: DOORKIT_COM1=\"^[[31m\" is no endpoint (none, stdio, "
                                                      "listen:HOST:PORT, connect:HOST:PORT, fd:N or a device path); "
                                                      "the port has no carrier\n"}}) {
        int status = -1;
        EXPECT_EQ(HelpRunStderr(c.env, &status), c.warning) << c.env;
        EXPECT_EQ(status, 0) << c.env;
    }
}

// A log that could never be written is said once, before the screen opens,
// and nothing follows a link or waits on a FIFO; the files stay as they were.
TEST(Settings, ALogThatCannotBeWrittenIsSaidOnce) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("doorkit-log-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "target") << "root:x:0:0::/root:/bin/sh\n";
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string d = dir.string();
    struct Case {
        std::string env;
        std::string warning;
    };
    const Case cases[] = {
        {"DOORKIT_LOG=", "doorkit: DOORKIT_LOG=\"\" is not usable; using doorkit.log\n"},
        {"DOORKIT_LOG=' '", "doorkit: DOORKIT_LOG=\" \" is not usable; using doorkit.log\n"},
        {"DOORKIT_LOG=" + d + "/fifo", "doorkit: the log " + d + "/fifo cannot be written: it is a FIFO, not a regular file\n"},
        {"DOORKIT_LOG=" + d + "/link",
         "doorkit: the log " + d + "/link cannot be written: it is a symbolic link, which the log never follows\n"},
        {"DOORKIT_LOG=" + d + "/dangling",
         "doorkit: the log " + d + "/dangling cannot be written: it is a symbolic link, which the log never follows\n"},
        {"DOORKIT_LOG=" + d + "/folder", "doorkit: the log " + d + "/folder cannot be written: it is a folder\n"},
        {"DOORKIT_LOG=/dev/full", "doorkit: the log /dev/full cannot be written: it is a device or socket, not a regular file\n"},
        {"DOORKIT_LOG=" + d + "/missing/door.log",
         "doorkit: the log " + d + "/missing/door.log cannot be written: its folder does not exist\n"},
        {"DOORKIT_LOG=" + d + "/new.log", ""},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(HelpRunStderr(c.env, &status), c.warning) << c.env;
        EXPECT_EQ(status, 0) << c.env;
    }
    std::ifstream target(dir / "target");
    std::string line;
    std::getline(target, line);
    EXPECT_EQ(line, "root:x:0:0::/root:/bin/sh");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    fs::remove_all(dir);
}

}  // namespace
