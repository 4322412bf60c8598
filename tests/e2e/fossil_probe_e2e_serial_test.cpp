// The FOSSIL probe with callers on the line: on DOSBox's PC against
// FOSSIL.COM (loaded for COM1 and COM3, which share IRQ 4, each a modem
// callers reach over TCP), and on Linux against the emulated driver (COM1
// and COM3 connecting to the callers). Both runs must pass the same
// checks, and each caller must receive exactly what the probe sent it, in
// order, before the probe drops DTR and the line closes. On DOS the driver
// is then unloaded, giving its memory back, and loaded again; hooked by a
// program loaded after it, it cannot be unloaded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/caller_line.h"
#include "support/dosbox_harness.h"
#include "support/endpoint_pump.h"
#include "support/scratch_files.h"

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kBlock = 2048;

const char* const kAllPassed =
    "two-ports=1\r\npresence=1\r\nno-such-port=1\r\nactivate=1\r\ninitialise=1\r\ninformation=1\r\n"
    "information-short=1\r\ntimer=1\r\npeek-none=1\r\nread-block-0=1\r\nwrite-block-0=1\r\npeek-waiting=1\r\n"
    "receive=1\r\nreentrant-refused=1\r\nctrl-c=1\r\nread-block-2048=1\r\nwrite-block-2048=1\r\nxoff-holds=1\r\nxon-releases=1\r\n"
    "cts-rts=1\r\ntick-routine=1\r\nscreen=1\r\nkey-none=1\r\nrefused=1\r\nsend-waiting=1\r\n"
    "send-until-full=1\r\nflush=1\r\ndtr-hangs-up=1\r\ndeactivate=1\r\n";

std::string Pattern(char first, int period) {
    std::string s(kBlock, ' ');
    for (int i = 0; i < kBlock; ++i) s[i] = static_cast<char>(first + i % period);
    return s;
}

// The caller on the probe's port: each "PROBE" line answered as the probe
// asks; everything it received, up to the line's close.
std::string ProbeCaller(int fd) {
    std::string got;
    EXPECT_TRUE(CallerReadUntil(fd, got, "PORT A\r\n", kTimeoutMs)) << got;
    CallerSend(fd, "a");
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE KEY\r\n", kTimeoutMs)) << got;
    CallerSend(fd, "k");
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE WAIT\r\n", kTimeoutMs)) << got;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    CallerSend(fd, "w");
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE CTRL-C\r\n", kTimeoutMs)) << got;
    CallerSend(fd, "\x03");
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE BLOCK\r\n", kTimeoutMs)) << got;
    CallerSend(fd, Pattern('A', 26));
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE XOFF\r\n", kTimeoutMs)) << got;
    // Held by XOFF, the probe's next line must not come until XON.
    CallerSend(fd, "\x13");
    std::size_t heldAt = got.size();
    EXPECT_FALSE(CallerReadUntil(fd, got, "HELD", 3000)) << got;
    EXPECT_EQ(got.size(), heldAt) << got;
    CallerSend(fd, "\x11");
    EXPECT_TRUE(CallerReadUntil(fd, got, "HELD\r\n", kTimeoutMs)) << got;
    EXPECT_TRUE(CallerReadUntil(fd, got, "PROBE FILL\r\n", kTimeoutMs)) << got;
    CallerSend(fd, "\x13");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    CallerSend(fd, "\x11");
    EXPECT_TRUE(CallerReadUntil(fd, got, "END\r\n", kTimeoutMs)) << got.size();
    // Dropping DTR hangs up, after the flush let every byte out.
    EXPECT_TRUE(CallerSeesClose(fd, got, kTimeoutMs)) << got.size();
    close(fd);
    return got;
}

// What the probe's caller must have received: the fill is as long as the
// transmit buffer took, a whole buffer but for what of "FILL" the held
// line kept back in it.
void ExpectTranscript(const std::string& got) {
    std::string head = "PORT A\r\nPROBE KEY\r\nPROBE WAIT\r\nPROBE CTRL-C\r\nPROBE BLOCK\r\n" + Pattern('0', 10) +
                       "PROBE XOFF\r\nHELD\r\nPROBE CTS\r\nPROBE FILL\r\nFILL\r\n";
    ASSERT_GE(got.size(), head.size() + kBlock - 6 + 5) << got;
    EXPECT_EQ(got.substr(0, head.size()), head);
    std::string tail = got.substr(head.size());
    EXPECT_EQ(tail, std::string(tail.size() - 5, '.') + "END\r\n");
}

// The caller on the second port: its line, its answer.
void SecondCaller(int fd, std::string* got) {
    EXPECT_TRUE(CallerReadUntil(fd, *got, "PORT B\r\n", kTimeoutMs)) << *got;
    CallerSend(fd, "b");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(fd);
}

TEST(FossilProbe, EveryFunctionOnTheLinuxDriver) {
    std::string dir = MakeScratchDir();
    CallerListener first = CallerListen(), second = CallerListen();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        setenv("DOORKIT_CONSOLE", "headless", 1);
        setenv("DOORKIT_COM1", ("connect:127.0.0.1:" + std::to_string(first.port)).c_str(), 1);
        setenv("DOORKIT_COM3", ("connect:127.0.0.1:" + std::to_string(second.port)).c_str(), 1);
        // At the line's speed, as a modem takes it: what is sent takes time
        // to leave, as on the PC.
        setenv("DOORKIT_COM1_PACE", "1", 1);
        execl(DOORKIT_FOSPROBE, DOORKIT_FOSPROBE, "RESULT.TXT", "0", "2", static_cast<char*>(nullptr));
        _exit(98);
    }
    int a = CallerAccept(first, kTimeoutMs), b = CallerAccept(second, kTimeoutMs);
    std::string fromSecond;
    std::thread secondCaller;
    if (b >= 0) secondCaller = std::thread(SecondCaller, b, &fromSecond);
    std::string got = a >= 0 ? ProbeCaller(a) : std::string();
    if (secondCaller.joinable()) secondCaller.join();
    CallerClose(first);
    CallerClose(second);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(dir + "/RESULT.TXT"), kAllPassed);
    ExpectTranscript(got);
    std::filesystem::remove_all(dir);
}

// Waits for ANSWER's file, then calls the modem on 'port'; -1 when either
// does not come.
int DialWhenWaiting(const std::string& drive, const char* file, int port) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!std::filesystem::exists(drive + "/" + file)) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return CallerConnect(port, kTimeoutMs);
}

// DOS's free conventional memory as MEM reported it into 'file'.
std::string FreeMemory(const std::string& drive, const char* file) {
    std::string mem = ReadWholeFile(drive + "/" + file);
    std::size_t at = mem.find("free");
    return at == std::string::npos ? mem : mem.substr(0, at);
}

TEST(FossilProbe, EveryFunctionOnFossilComThenUnloadAndLoadAgain) {
    std::string drive = MakeDosDrive();
    int first = FreeTcpPort(), second = FreeTcpPort();
    while (second == first) second = FreeTcpPort();
    bool ran = false;
    std::thread dosbox([&] {
        ran = RunDosBox(drive,
                        {"MEM > BEFORE.TXT", "FOSSIL 1 COM3:3E8:4", "ANSWER 30 WAIT1 1", "IF ERRORLEVEL 1 GOTO done",
                         "ANSWER 30 WAIT2 3", "IF ERRORLEVEL 1 GOTO done", "FOSPROBE RESULT.TXT 0 2", "CLS",
                         "FOSSIL 5", "FOSSIL /U", "FOSSIL /U", "MEM > AFTER.TXT", "FOSSIL", "HOOK14", "FOSSIL /U", "SNAP LOADED.BIN",
                         ":done"},
                        {"[serial]", "serial1=modem listenport:" + std::to_string(first),
                         "serial3=modem listenport:" + std::to_string(second) + " irq:4"},
                        90000);
    });
    int a = DialWhenWaiting(drive, "WAIT1", first);
    std::string got, fromSecond;
    std::thread probeCaller;
    if (a >= 0) probeCaller = std::thread([&] { got = ProbeCaller(a); });
    int b = DialWhenWaiting(drive, "WAIT2", second);
    if (b >= 0) SecondCaller(b, &fromSecond);
    if (probeCaller.joinable()) probeCaller.join();
    dosbox.join();
    ASSERT_TRUE(ran) << ReadWholeFile(drive + "/dosbox.log");
    EXPECT_EQ(ReadWholeFile(drive + "/RESULT.TXT"), kAllPassed);
    ExpectTranscript(got);

    TextScreen screen;
    ASSERT_TRUE(ReadSnap(drive + "/LOADED.BIN", screen));
    std::string shown = TextScreenDump(screen);
    EXPECT_NE(shown.find("Usage: FOSSIL [port...] | FOSSIL /U"), std::string::npos) << shown;
    EXPECT_NE(shown.find("FOSSIL driver unloaded."), std::string::npos) << shown;
    EXPECT_NE(shown.find("No FOSSIL driver is resident."), std::string::npos) << shown;
    EXPECT_NE(shown.find("FOSSIL driver resident on COM1, "), std::string::npos) << shown;
    // Loaded again, then hooked by a program after it: the driver stays.
    EXPECT_NE(shown.find("The FOSSIL driver cannot be unloaded: a program took its vectors after it."),
              std::string::npos)
        << shown;
    // Unloaded, the driver gave back all it took.
    EXPECT_EQ(FreeMemory(drive, "AFTER.TXT"), FreeMemory(drive, "BEFORE.TXT"));
    std::filesystem::remove_all(drive);
}

}  // namespace
