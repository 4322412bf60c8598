// A caller on the DOS build: DOSBox's modem is COM1, a small DOS program
// plays the BBS (the modem answers the first ring), and TESTDOOR.EXE drives
// the line through the kit's own UART driver, or with /F through FOSSIL.COM,
// the kit's resident driver loaded before it. The caller, a TCP client on
// the loopback, must receive exactly the bytes the Linux build sends it for
// the same keys and switches, and hanging up must end the door through its
// carrier-lost exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/caller_line.h"
#include "support/dosbox_harness.h"
#include "support/endpoint_pump.h"
#include "support/tmux_harness.h"

namespace {

constexpr int kCallTimeoutMs = 30000;
constexpr int kConnectSpeed = 38400;

// The caller's part: each prompt awaited, then the keys for it.
struct Step {
    const char* prompt;
    const char* keys;
};
const std::vector<Step> kWholeCall = {
    {"Type a String!: ", "hello\r"},
    {"Press a Key\n\r", "k"},
    {"Enter a Number Between 1 and 300: ", "42\r"},
};

// Plays the steps, then reads until the far side closes the line.
std::string Call(int fd) {
    std::string got;
    for (const Step& s : kWholeCall) {
        EXPECT_TRUE(CallerReadUntil(fd, got, s.prompt, kCallTimeoutMs)) << got;
        CallerSend(fd, s.keys);
    }
    EXPECT_TRUE(CallerSeesClose(fd, got, kCallTimeoutMs)) << got;
    close(fd);
    return got;
}

// The Linux build's door, headless, its COM1 connecting to the caller;
// 'option' (such as /F) on its command line when given.
std::string LinuxCall(const char* option = nullptr) {
    std::string dir = MakeExampleDoorDir();
    WriteDoorSys(dir, 1, kConnectSpeed, true);
    CallerListener listener = CallerListen();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        setenv("DOORKIT_CONSOLE", "headless", 1);
        setenv("DOORKIT_COM1", ("connect:127.0.0.1:" + std::to_string(listener.port)).c_str(), 1);
        execl(DOORKIT_TESTDOOR, DOORKIT_TESTDOOR, option, static_cast<char*>(nullptr));
        _exit(98);
    }
    int fd = CallerAccept(listener, kCallTimeoutMs);
    std::string got = fd >= 0 ? Call(fd) : std::string();
    CallerClose(listener);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::filesystem::remove_all(dir);
    return got;
}

// The file ANSWER makes once the BBS waits for a call.
const char* const kWaiting = "WAITING";

// DOSBox on a fresh drive, its COM1 the modem, running the batch lines
// given; a test starts it with its own.
class DosCall : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& commands) {
        drive_ = MakeDosDrive();
        WriteDoorSys(drive_, 1, kConnectSpeed, true);
        port_ = FreeTcpPort();
        dosbox_ = std::thread([this, commands] {
            ran_ = RunDosBox(drive_, commands, {"[serial]", "serial1=modem listenport:" + std::to_string(port_)}, 60000);
        });
    }
    void TearDown() override {
        if (dosbox_.joinable()) dosbox_.join();
        if (!drive_.empty()) std::filesystem::remove_all(drive_);
    }
    // Calls once the BBS waits for a call (ANSWER's file is there): the
    // modem turns away a call that comes earlier. The connection, or -1.
    int Dial() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCallTimeoutMs);
        while (!std::filesystem::exists(drive_ + "/" + kWaiting)) {
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return CallerConnect(port_, kCallTimeoutMs);
    }
    // The screen SNAP wrote into 'file' once DOSBox ended; empty without one.
    std::string Screen(const std::string& file = "SCREEN.BIN") {
        if (dosbox_.joinable()) dosbox_.join();
        EXPECT_TRUE(ran_) << ReadWholeFile(drive_ + "/dosbox.log");
        TextScreen screen;
        if (!ReadSnap(drive_ + "/" + file, screen)) return std::string();
        return TextScreenDump(screen);
    }
    // The sysop's screen as the door ended with exit code 0; empty otherwise.
    std::string ScreenAtEnd() { return Screen(); }
    // The caller types a little at the first prompt and hangs up: the door
    // ends through the carrier-lost exit.
    void HangUpAtTheFirstPrompt() {
        int fd = Dial();
        ASSERT_GE(fd, 0);
        std::string got;
        ASSERT_TRUE(CallerReadUntil(fd, got, "Type a String!: ", kCallTimeoutMs)) << got;
        CallerSend(fd, "hel");
        ASSERT_TRUE(CallerReadUntil(fd, got, "hel", kCallTimeoutMs)) << got;
        close(fd);
        std::string screen = ScreenAtEnd();
        EXPECT_NE(screen.find("User Has Dropped Carrier - Returning to BBS"), std::string::npos) << screen;
    }

    std::string drive_;
    int port_ = 0;
    std::thread dosbox_;
    bool ran_ = false;
};

class DosRemoteDoor : public DosCall {
protected:
    void SetUp() override {
        Start({"ANSWER 30 WAITING", "IF ERRORLEVEL 1 GOTO done", "TESTDOOR", "IF ERRORLEVEL 1 GOTO done", "SNAP SCREEN.BIN",
               "LINGER", ":done"});
    }
};

TEST_F(DosRemoteDoor, TheCallerReceivesWhatTheLinuxBuildSends) {
    int fd = Dial();
    ASSERT_GE(fd, 0);
    std::string fromDos = Call(fd);
    std::string screen = ScreenAtEnd();
    EXPECT_NE(screen.find("Thanks for chosing Zentrel/3"), std::string::npos) << screen;

    std::string fromLinux = LinuxCall();
    EXPECT_NE(fromLinux.find("Thanks for chosing Zentrel/3"), std::string::npos) << fromLinux;
    EXPECT_EQ(fromDos, fromLinux);
}

TEST_F(DosRemoteDoor, AHangUpIsTheCarrierLostExit) { HangUpAtTheFirstPrompt(); }

// The door with /F after FOSSIL.COM: every batch line up to the door's end,
// the driver loaded twice (the second run only says it is there).
const std::vector<std::string> kFossilCall = {
    "FOSSIL", "FOSSIL", "SNAP LOADED.BIN", "ANSWER 30 WAITING", "IF ERRORLEVEL 1 GOTO done", "TESTDOOR /F",
    "IF ERRORLEVEL 1 GOTO done", "SNAP SCREEN.BIN", "LINGER", ":done"};

std::vector<std::string> WithSecondDoor(std::vector<std::string> commands) {
    auto at = commands.begin() + 7;
    commands.insert(at, {"TESTDOOR /F", "IF ERRORLEVEL 1 GOTO done"});
    return commands;
}

using DosFossilDoor = DosCall;

TEST_F(DosFossilDoor, TheCallerReceivesWhatTheLinuxFossilBuildSends) {
    Start(kFossilCall);
    int fd = Dial();
    ASSERT_GE(fd, 0);
    std::string fromDos = Call(fd);
    std::string screen = ScreenAtEnd();
    EXPECT_NE(screen.find("Thanks for chosing Zentrel/3"), std::string::npos) << screen;
    std::string loaded = Screen("LOADED.BIN");
    EXPECT_NE(loaded.find("FOSSIL driver resident on COM1, "), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("A FOSSIL driver is already resident."), std::string::npos) << loaded;

    std::string fromLinux = LinuxCall("/F");
    EXPECT_NE(fromLinux.find("Thanks for chosing Zentrel/3"), std::string::npos) << fromLinux;
    EXPECT_EQ(fromDos, fromLinux);
}

TEST_F(DosFossilDoor, AHangUpIsTheCarrierLostExit) {
    Start(kFossilCall);
    HangUpAtTheFirstPrompt();
}

// The first door's whole call, then a second door on the same line: it
// finds the driver and the port as the first left them.
TEST_F(DosFossilDoor, ASecondDoorFindsTheDriverAndItsPort) {
    Start(WithSecondDoor(kFossilCall));
    int fd = Dial();
    ASSERT_GE(fd, 0);
    std::string got;
    for (const Step& s : kWholeCall) {
        ASSERT_TRUE(CallerReadUntil(fd, got, s.prompt, kCallTimeoutMs)) << got;
        CallerSend(fd, s.keys);
    }
    ASSERT_TRUE(CallerReadUntil(fd, got, "Thanks for chosing Zentrel/3", kCallTimeoutMs)) << got;
    std::string second;
    ASSERT_TRUE(CallerReadUntil(fd, second, "Type a String!: ", kCallTimeoutMs)) << second;
    CallerSend(fd, "again\r");
    ASSERT_TRUE(CallerReadUntil(fd, second, "Press a Key\n\r", kCallTimeoutMs)) << second;
    close(fd);
    std::string screen = ScreenAtEnd();
    EXPECT_NE(screen.find("User Has Dropped Carrier - Returning to BBS"), std::string::npos) << screen;
}

// No caller at all: the door run locally with /F finds no carrier on the
// driver's port and ends as the Linux build does; the driver drives the
// port still, until function 05h gives it back; activated again, it takes
// the port again.
TEST_F(DosFossilDoor, NoCallerIsTheCarrierLostExit) {
    Start({"FOSSIL", "TESTDOOR /F", "IF ERRORLEVEL 1 GOTO done", "SNAP SCREEN.BIN", "FOSSILCK RESULT.TXT", ":done"});
    std::string screen = ScreenAtEnd();
    EXPECT_NE(screen.find("User Has Dropped Carrier - Returning to BBS"), std::string::npos) << screen;
    EXPECT_EQ(ReadWholeFile(drive_ + "/RESULT.TXT"),
              "signature=1\r\nentry=1\r\nport-driven=1\r\nport-given-back=1\r\nport-taken-again=1\r\n");
}

// What stays resident must stay small; the program file bounds it.
constexpr std::uintmax_t kFossilFileLimit = 16 * 1024;

TEST(DosFossilBuild, TheDriverFitsInSixteenKiB) {
    std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(DOORKIT_DOS_DIR) / "FOSSIL.COM");
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, kFossilFileLimit) << ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/FOSSIL.SIZE");
}

}  // namespace
