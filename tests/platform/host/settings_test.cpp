/*
 * Runs the test door as a child process once per table row, each time with different DOORKIT_
 * variables, and compares all it writes to stderr with the exact warning expected. A shell pipe
 * carries stderr back, and the door must still end with status 0, so an unusable setting costs a
 * warning and not the run.
 */
#include <gtest/gtest.h>

#include <cstdio>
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
    // An empty warning means stderr must stay silent. Caret form adds 64 to the control byte:
    // printf turns \033 into byte 27, shown as ^[ (91), and \007 into ^G (71).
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
                   Case{"DOORKIT_COM1=\"$(printf '\\033[31m')\"", "doorkit: DOORKIT_COM1=\"^[[31m\" is no endpoint (none, stdio, "
                                                      "listen:HOST:PORT, connect:HOST:PORT, fd:N or a device path); "
                                                      "the port has no carrier\n"}}) {
        int status = -1;
        // Whole-output equality also fails on a repeated warning. This call must come before the
        // status check, since it fills status.
        EXPECT_EQ(HelpRunStderr(c.env, &status), c.warning) << c.env;
        EXPECT_EQ(status, 0) << c.env;
    }
}

}  // namespace
