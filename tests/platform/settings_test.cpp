/*
 * Runs the test door as a child process with chosen environment settings and compares its whole
 * stderr with the expected text. The exact match also shows that a warning comes once and that
 * usable values stay silent. The exit status must be 0 in each case, so an unusable setting does
 * not stop the door.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the test door's help screen with extra settings; returns what it wrote
// to stderr and its exit status.
std::string HelpRunStderr(const std::string& env, int* status) {
    // The order of the redirections matters: stderr takes over the pipe before stdout goes to
    // /dev/null. 'env' stands unquoted so that the shell splits several NAME=value pairs.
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
                   Case{"DOORKIT_HEAP=4096 DOORKIT_HOST=os2 DOORKIT_CLOCK_RATE=60", ""}}) {
        int status = -1;
        EXPECT_EQ(HelpRunStderr(c.env, &status), c.warning) << c.env;
        EXPECT_EQ(status, 0) << c.env;
    }
}

}  // namespace
