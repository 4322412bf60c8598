// The sysop's screen on a real pty, read through libvterm: drawings at most
// once a frame, a held one sent when its frame is up while the door waits,
// the bell after what came before it, stdout back on the terminal at the
// end. The door's side runs in a child that owns the pty as its terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/host/idle.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"
#include "support/caller_screen.h"
#include "support/world_reset.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put(int row, const char* text) {
    for (int c = 0; text[c] != '\0'; ++c) ConsoleCellPut(c + 1, row, static_cast<std::uint8_t>(text[c]), 0x07);
    ConsoleCellCursor(1, row + 1);
}

// The door's side on the pty: the screen opened and first drawn, then
// 'scenario', which may write a line of its own to 'report'.
struct PtyDoor {
    pid_t pid = -1;
    int master = -1;
    int report = -1;
    bool reportOpen = true;
    std::string bytes;     // all the terminal received
    std::string reported;  // what the door's side wrote to 'report'
    CallerScreen* screen = nullptr;
};

void StartDoor(PtyDoor& d, const std::function<void(int report)>& scenario) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    winsize size{25, 80, 0, 0};
    d.pid = forkpty(&d.master, nullptr, nullptr, &size);
    ASSERT_GE(d.pid, 0);
    if (d.pid == 0) {
        close(pipeFds[0]);
        setenv("TERM", "xterm", 1);
        HostIdleStart();
        ConsoleModelReset();
        if (!TerminalOpen(&gConsole)) _exit(2);
        TerminalReadKeysFromScreen();
        ConsoleHostFlush();
        scenario(pipeFds[1]);
        TerminalClose();
        _exit(0);
    }
    close(pipeFds[1]);
    d.report = pipeFds[0];
    d.screen = CallerScreenNew();
}

// Reads what the door drew and reported until 'done' holds or the
// deadline passes.
bool ReadUntil(PtyDoor& d, const std::function<bool()>& done, int ms = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p[2] = {{d.master, POLLIN, 0}, {d.reportOpen ? d.report : -1, POLLIN, 0}};
        if (poll(p, 2, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        if (p[1].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(d.report, buf, sizeof buf);
            if (n > 0) d.reported.append(buf, static_cast<std::size_t>(n));
            else d.reportOpen = false;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(d.master, buf, sizeof buf);
            if (n <= 0) return done();
            d.bytes.append(buf, static_cast<std::size_t>(n));
            CallerScreenFeed(d.screen, std::string(buf, static_cast<std::size_t>(n)));
        }
    }
    return true;
}

bool Shows(PtyDoor& d, int row, const std::string& text) {
    return CallerScreenRow(d.screen, row).find(text) != std::string::npos;
}

// The child's exit status, after everything it drew was read.
int EndDoor(PtyDoor& d) {
    int status = 0;
    ReadUntil(d, [] { return false; }, 300);  // the restore's bytes, up to the end of the pty
    waitpid(d.pid, &status, 0);
    CallerScreenFree(d.screen);
    close(d.master);
    close(d.report);
    return status;
}

// The door's next line of report, read while what it draws is read too.
std::string ReadReport(PtyDoor& d) {
    ReadUntil(d, [&] { return d.reported.find('\n') != std::string::npos; });
    std::size_t end = d.reported.find('\n');
    if (end == std::string::npos) return "";
    std::string line = d.reported.substr(0, end);
    d.reported.erase(0, end + 1);
    return line;
}

class SysopScreen : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }
};

// What the door does after its held change, until the test has seen it:
// wait for a key, or pause for far longer than the test waits.
struct Wait {
    const char* name;
    void (*wait)();
};

const Wait kWaits[] = {
    {"a key wait", [] { ConsoleReadKey(); }},
    {"a pause", [] { Pause(60000); }},
    {"a time-slice release that sleeps", [] {
         for (;;) ConsoleHostRelease();
     }},
};

TEST_F(SysopScreen, AChangeWithinAFrameShowsWhenTheFrameIsUpWhileTheDoorWaits) {
    for (const Wait& w : kWaits) {
        SCOPED_TRACE(w.name);
        PtyDoor d;
        StartDoor(d, [&w](int) {
            ClockFix({12, 0, 0, 0});  // a release's sleep lasts a whole second
            Put(1, "first");
            ConsoleHostDrawNow();
            // Within the frame of that drawing: held, with the bell.
            Put(2, "second");
            ConsoleCellBell();
            ConsoleHostFlush();
            w.wait();
        });
        EXPECT_TRUE(ReadUntil(d, [&] { return Shows(d, 2, "second"); }, 500)) << CallerScreenRow(d.screen, 2);
        std::size_t text = d.bytes.find("second");
        if (text != std::string::npos) {
            EXPECT_NE(d.bytes.find('\a', text), std::string::npos) << "the bell comes after the text before it";
            EXPECT_EQ(d.bytes.find('\a'), d.bytes.find('\a', text));
        }
        kill(d.pid, SIGKILL);
        EndDoor(d);
    }
}

TEST_F(SysopScreen, AQuietChangeDrawsAtOnceAndAFloodAtMostOnceAFrameEndingOnTheLatest) {
    PtyDoor d;
    StartDoor(d, [](int report) {
        // After a quiet spell the first change goes out at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        long quiet = TerminalDrawingsSent();
        Put(3, "at once");
        ConsoleHostFlush();
        dprintf(report, "%ld\n", TerminalDrawingsSent() - quiet);
        long before = TerminalDrawingsSent();
        std::int64_t start = ClockSteadyMs();
        char text[24];
        int changes = 0;
        while (ClockSteadyMs() - start < 300) {
            std::snprintf(text, sizeof text, "change %05d", ++changes);
            Put(3, text);
            ConsoleHostRelease();
        }
        std::int64_t elapsed = ClockSteadyMs() - start;
        long drawn = TerminalDrawingsSent() - before;
        dprintf(report, "%d %ld %lld\n", changes, drawn, static_cast<long long>(elapsed));
        ConsoleReadKey();
    });
    EXPECT_EQ(ReadReport(d), "1");
    int changes = 0;
    long drawn = 0;
    long long elapsed = 0;
    ASSERT_EQ(std::sscanf(ReadReport(d).c_str(), "%d %ld %lld", &changes, &drawn, &elapsed), 3);
    char last[16];
    std::snprintf(last, sizeof last, "change %05d", changes);
    EXPECT_TRUE(ReadUntil(d, [&] { return Shows(d, 3, last); })) << CallerScreenRow(d.screen, 3);
    EXPECT_GT(changes, 100);
    EXPECT_GE(drawn, 2);
    // The first drawing at once, then one a frame (14 ms) at most.
    EXPECT_LE(drawn, elapsed / 14 + 1) << changes << " changes in " << elapsed << " ms";
    kill(d.pid, SIGKILL);
    EndDoor(d);
}

TEST_F(SysopScreen, StdoutIsTheTerminalAgainOnceTheScreenIsClosed) {
    PtyDoor d;
    StartDoor(d, [](int) {
        Put(1, "on the screen");
        ConsoleHostDrawNow();
        TerminalClose();
        const char line[] = "printed after the screen\r\n";
        if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) _exit(3);
    });
    EXPECT_TRUE(ReadUntil(d, [&] { return d.bytes.find("printed after the screen") != std::string::npos; }));
    int status = EndDoor(d);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
