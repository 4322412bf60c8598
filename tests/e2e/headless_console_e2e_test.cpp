// The real test door with a headless console whose keys come from a pipe,
// as a script or a service would give them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/tmux_harness.h"

namespace {

class HeadlessDoor : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeExampleDoorDir();
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (keys_ >= 0) close(keys_);
        std::filesystem::remove_all(dir_);
    }

    // How the door's stdin is given.
    enum Keys { kPipe, kDevNull, kClosed };

    // Starts the door with its stdin on a pipe this test writes to, on
    // /dev/null, or closed.
    void Start(Keys keys = kPipe) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(fds[0], STDIN_FILENO);
            if (keys == kDevNull) dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
            close(fds[0]);
            close(fds[1]);
            if (keys == kClosed) close(STDIN_FILENO);
            if (chdir(dir_.c_str()) != 0) _exit(99);
            setenv("DOORKIT_CONSOLE", "headless", 1);
            execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, static_cast<char*>(nullptr));
            _exit(98);
        }
        close(fds[0]);
        keys_ = fds[1];
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    void EndInput() {
        close(keys_);
        keys_ = -1;
    }

    // The door's exit code, -1 when it has not ended in time.
    int WaitForExit(int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    // User and system CPU time of the door so far, in clock ticks.
    long CpuTicks() {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t close = stat.rfind(')');
        long utime = 0, stime = 0;
        // Fields after the name: state, then 10 more before utime and stime.
        std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
        return utime + stime;
    }

    // True once the door's main thread sleeps in poll (its one idle wait)
    // with the keys taken; false after five seconds.
    bool AsleepInPoll() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            int queued = 0;
            long call = -1;
            std::ifstream("/proc/" + std::to_string(pid_) + "/syscall") >> call;
            if (ioctl(keys_, FIONREAD, &queued) == 0 && queued == 0 && (call == SYS_poll || call == SYS_ppoll))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int keys_ = -1;
};

TEST_F(HeadlessDoor, AnswersEveryPromptFromThePipe) {
    Start();
    Type("John Smith\r\nhello\rk42\r");
    EndInput();
    EXPECT_EQ(WaitForExit(5000), 0);
}

TEST_F(HeadlessDoor, WithThePipeOpenItWaitsWithoutSpinningAndASignalEndsItWithZero) {
    Start();
    Type("John Smith\r");
    ASSERT_TRUE(AsleepInPoll()) << "the door never reached its idle wait";
    long before = CpuTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(CpuTicks() - before, sysconf(_SC_CLK_TCK) / 10);  // under a tenth of the second
    ASSERT_EQ(WaitForExit(0), -1);
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitForExit(3000), 0);
}

TEST_F(HeadlessDoor, LocalKeysAtTheirEndWithNoCallerEndTheDoorAsAHangUp) {
    // Nothing can ever answer the logon or the prompts.
    struct Case {
        Keys keys;
        const char* typed;
    };
    for (Case c : {Case{kPipe, ""}, Case{kPipe, "John Smith\rhello\r"}, Case{kDevNull, ""}, Case{kClosed, ""}}) {
        Start(c.keys);
        if (c.keys == kPipe) {
            Type(c.typed);
            EndInput();
        }
        EXPECT_EQ(WaitForExit(5000), 0) << c.keys << " " << c.typed;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (keys_ >= 0) EndInput();
    }
}

}  // namespace
