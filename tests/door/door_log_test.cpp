// The door's log shared by nodes: a line waits for another node's lock and
// is never cut or mixed with another's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "config/control_file.h"
#include "door/date_time.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "platform/host/clock.h"
#include "support/door_world.h"
#include "support/scratch_files.h"

namespace {

// Runs each test on a clock fixed at 2026-12-25 14:05:09, so the log's time stamps are known in
// advance and lines can be compared in full.
class SharedLog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld(ClockTime{14, 5, 9, 0});
        ClockFixDate(ClockDate{2026, 12, 25, 5});
        DoorState.Node = 1;
        WriteFileBytes("DOOR.CTL", "LogFile wall.log\r\n");
        // The log must exist and be empty: the lock holder opens it without O_CREAT and takes any
        // size but 0 as growth.
        WriteFileBytes("wall.log", "");
        CtlReset();
        CtlLoad(MakeText("DOOR.CTL"));
    }
    void TearDown() override {
        CtlReset();
        ClockRelease();
    }
    ScopedScratchDir dir_;
};

TEST_F(SharedLog, ALineWaitsForAnotherNodesLockAndThenAppearsWhole) {
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    // fcntl locks belong to a process and never conflict within one, so the other node has to be a
    // forked child, not a thread.
    pid_t holder = fork();
    if (holder == 0) {
        // Another node holds the log while it writes; it reports whether
        // the file grew meanwhile.
        int fd = open("wall.log", O_RDWR);
        // Zeroed, l_start and l_len cover the file from its first byte to its end, however far it
        // grows.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) _exit(1);
        char held = 'L';
        // Sent only once the lock is held, so the parent's blocking read cannot let DoorLog start
        // too early.
        if (write(told[1], &held, 1) != 1) _exit(1);
        usleep(400000);
        struct stat st {};
        // Measured before the unlock; a failed fstat also gives 'W', so it cannot pass for an
        // untouched file.
        char grew = fstat(fd, &st) == 0 && st.st_size == 0 ? '0' : 'W';
        if (write(told[1], &grew, 1) != 1) _exit(1);
        lock.l_type = F_UNLCK;
        fcntl(fd, F_SETLK, &lock);
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    char held = 0;
    ASSERT_EQ(read(told[0], &held, 1), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(DoorLog("waited its turn"));
    auto took = std::chrono::steady_clock::now() - start;
    char grew = 0;
    EXPECT_EQ(read(told[0], &grew, 1), 1);
    int status = -1;
    waitpid(holder, &status, 0);
    close(told[0]);
    close(told[1]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(grew, '0') << "written while another node held the log";
    // The holder sleeps 400 ms, but timing starts only after its first byte arrives, so the bound
    // leaves 100 ms of slack.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(2000));  // the lock came free well within the wait
    EXPECT_EQ(ReadWholeFile("wall.log"), "2026-12-25 14:05:09 Node 1 waited its turn\r\n");
}

TEST_F(SharedLog, TwoNodesLoggingAtOnceLeaveEveryLineWholeAndOnce) {
    constexpr int kLines = 500;
    pid_t nodes[2];
    for (int n = 0; n < 2; ++n) {
        nodes[n] = fork();
        if (nodes[n] == 0) {
            // After the fork each child has its own DoorState, so the numbers 1 and 2 do not
            // disturb each other.
            DoorState.Node = static_cast<std::uint16_t>(n + 1);
            for (int i = 0; i < kLines; ++i) {
                // Node 1 fills its lines with 60 'a', node 2 with 60 'b', so a mixed line breaks
                // the pattern below.
                std::string text = "line " + std::to_string(i) + " " + std::string(60, static_cast<char>('a' + n));
                if (!DoorLog(MakeText(text.c_str()))) _exit(1);
            }
            _exit(0);
        }
        ASSERT_GT(nodes[n], 0);
    }
    // Both writers must have ended before the log is read, or lines still to come would count as
    // lost.
    for (pid_t pid : nodes) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }
    std::string log = ReadWholeFile("wall.log");
    const std::regex whole("2026-12-25 14:05:09 Node ([12]) line ([0-9]+) (a{60}|b{60})");
    std::set<std::string> seen;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << log.substr(at);
        std::string line = log.substr(at, end - at);
        at = end + 2;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        EXPECT_EQ(m[3].str()[0], m[1].str() == "1" ? 'a' : 'b') << line;
        EXPECT_TRUE(seen.insert(m[1].str() + ":" + m[2].str()).second) << "twice: " << line;
    }
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(seen.count(std::to_string(n) + ":" + std::to_string(i))) << "lost: node " << n << " line " << i;
}

}  // namespace
