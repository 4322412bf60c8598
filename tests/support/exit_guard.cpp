// A door ends the program with exit code 0 on every path, which a test runner
// would count as a pass. This guard fails the run when the program ends
// inside a test; death tests end in a child process of their own and are
// left alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

volatile pid_t gTestPid = 0;  // the process running the current test, 0 between tests

void FailIfInsideATest() {
    if (gTestPid != 0 && gTestPid == getpid()) {
        std::fprintf(stderr, "the program ended inside a test\n");
        std::fflush(stderr);
        _exit(1);
    }
}

class ExitGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { gTestPid = getpid(); }
    void OnTestEnd(const ::testing::TestInfo&) override { gTestPid = 0; }
};

struct ExitGuardInstaller {
    ExitGuardInstaller() {
        std::atexit(FailIfInsideATest);
        ::testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
    }
};

const ExitGuardInstaller gInstaller;

}  // namespace
