// The example game door as a real DOS door: GUESS.EXE on DOSBox's PC, with
// the whole shipped DROP.INI, a caller on DOSBox's modem through the kit's
// UART driver, then another node's caller on the Linux build in the same
// folder, then the first caller again through FOSSIL.COM. The callers play
// by halving the range as they are told "higher" or "lower"; the score file
// of fixed records is read back after the three visits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "support/caller_line.h"
#include "support/dos_modem_call.h"
#include "support/dosbox_harness.h"
#include "support/endpoint_pump.h"
#include "support/oneliner_dir.h"
#include "support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 30000;
constexpr int kConnectSpeed = 38400;
constexpr std::size_t kRecordBytes = 96;
constexpr int kSeeded = 10;

// A record as the door keeps it: name 30, date 10, plays 2, games 5,
// points 7, boast 40, CR LF.
std::string Record(const std::string& name, const std::string& date, int plays, int games, int points,
                   const std::string& boast) {
    auto left = [](const std::string& s, std::size_t w) { return (s + std::string(w, ' ')).substr(0, w); };
    auto right = [](int n, std::size_t w) {
        std::string s = std::to_string(n);
        return std::string(w - s.size(), ' ') + s;
    };
    return left(name, 30) + left(date, 10) + right(plays, 2) + right(games, 5) + right(points, 7) + left(boast, 40) +
           "\r\n";
}

// The menu's last words, where the door waits for a hot key.
const char* const kMenu = "uit: ";

// One game by halving: each guess is the middle of what is left, and the
// door's "higher" or "lower" halves it. The points won.
int PlayByHalving(ModemCaller& c, char game, int highest) {
    CallerKeys(c, "Which game? ", std::string(1, game));
    int low = 1, high = highest;
    for (int guess = 1; guess <= 10; ++guess) {
        CallerKeys(c, "Guess " + std::to_string(guess) + " of ", "");
        int middle = (low + high) / 2;
        CallerKeys(c, ": ", std::to_string(middle) + "\r");
        int answer = CallerAwaitOneOf(c, {"Higher", "Lower", "You score "});
        if (answer == 0) low = middle + 1;
        if (answer == 1) high = middle - 1;
        if (answer != 0 && answer != 1) break;
    }
    std::size_t right = c.from;
    CallerKeys(c, "Press any key", " ");
    std::string digits;
    for (std::size_t i = right; i < c.got.size(); ++i) {
        if (c.got[i] == '\x1b') {
            while (i < c.got.size() && c.got[i] != 'm') ++i;  // a colour, not the figure
            continue;
        }
        if (c.got[i] >= '0' && c.got[i] <= '9') digits += c.got[i];
        else if (!digits.empty()) break;
    }
    return digits.empty() ? 0 : std::stoi(digits);
}

// The score list: nine records, the "more" prompt, the rest.
std::string ListScores(ModemCaller& c) {
    CallerKeys(c, kMenu, "S");
    std::size_t start = c.from;
    CallerKeys(c, "-- More", "Y");
    CallerKeys(c, "Press any key", " ");
    return c.got.substr(start, c.from - start);
}

class DosGuess : public ::testing::Test {
protected:
    void SetUp() override {
        drive_ = MakeDosDrive();
        fs::path source = fs::path(DOORKIT_SOURCE_DIR) / "examples" / "guess";
        for (const char* f : {"DOOR.CTL", "TITLE.ANS", "TITLE.ASC"})
            fs::copy_file(source / f, fs::path(drive_) / f, fs::copy_options::overwrite_existing);
        for (int i = 1; i <= kSeeded; ++i)
            seeded_ += Record("PLAYER " + std::to_string(i), "2026-12-24", 1, i, i * 10, "seeded line " + std::to_string(i));
        WriteFileBytes(drive_ + "/GUESS.DAT", seeded_);
    }
    void TearDown() override { fs::remove_all(drive_); }

    // A visit on DOSBox's PC with the caller of the drop file on the modem.
    void DosVisit(const std::vector<std::string>& before, const std::string& door,
                  const std::function<void(ModemCaller&)>& call) {
        WriteDoorSys(drive_, 1, kConnectSpeed, true);
        EXPECT_TRUE(DosModemVisit(drive_, before, door, call, kTimeoutMs)) << ReadWholeFile(drive_ + "/dosbox.log");
    }

    // The Linux build of the door on node 2, in the same folder, its COM1
    // connecting to the caller; the drop file names another caller.
    void LinuxVisit(const std::function<void(ModemCaller&)>& call) {
        std::string doorSys = DoorSysText(1, kConnectSpeed, 0, "GR");
        doorSys.replace(doorSys.find("JOHN SMITH"), 10, "JANE DOE");
        WriteFileBytes(drive_ + "/DOOR.SYS", doorSys);
        CallerListener listener = CallerListen();
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(drive_.c_str()) != 0) _exit(99);
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            setenv("DOORKIT_CONSOLE", "headless", 1);
            setenv("DOORKIT_COM1", ("connect:127.0.0.1:" + std::to_string(listener.port)).c_str(), 1);
            execl(DOORKIT_GUESS, DOORKIT_GUESS, "/N2", static_cast<char*>(nullptr));
            _exit(98);
        }
        int fd = CallerAccept(listener, kTimeoutMs);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            ModemCaller caller;
            caller.fd = fd;
            call(caller);
            EXPECT_TRUE(CallerSeesClose(fd, caller.got, kTimeoutMs)) << caller.got;
            close(fd);
        }
        CallerClose(listener);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string drive_;
    std::string seeded_;
};

TEST_F(DosGuess, ThreeVisitsOnTwoNodesKeepEveryScoreInItsRecord) {
    int first = 0, second = 0, third = 0, jane = 0;
    // Node 1 on DOS through the UART driver: one game, a boast, the list.
    DosVisit({}, "GUESS", [&](ModemCaller& c) {
        CallerKeys(c, kMenu, "P");
        first = PlayByHalving(c, '1', 100);
        CallerKeys(c, kMenu, "B");
        CallerKeys(c, "> ", "Johns line\r");
        std::string list = ListScores(c);
        for (int i = 1; i <= kSeeded; ++i) EXPECT_THAT(list, ::testing::HasSubstr("seeded line " + std::to_string(i)));
        EXPECT_THAT(list, ::testing::HasSubstr("JOHN SMITH"));
        EXPECT_THAT(list, ::testing::HasSubstr("Johns line"));
        CallerKeys(c, kMenu, "Q");
    });
    // Node 2 on Linux: another caller's game and boast in between.
    LinuxVisit([&](ModemCaller& c) {
        CallerKeys(c, kMenu, "P");
        jane = PlayByHalving(c, '1', 100);
        CallerKeys(c, kMenu, "B");
        CallerKeys(c, "> ", "Jane was here\r");
        CallerKeys(c, kMenu, "Q");
    });
    // Node 1 again, through FOSSIL.COM: two more games, then no fourth today.
    DosVisit({"FOSSIL"}, "GUESS /F", [&](ModemCaller& c) {
        CallerKeys(c, kMenu, "P");
        second = PlayByHalving(c, '1', 100);
        CallerKeys(c, kMenu, "P");
        third = PlayByHalving(c, '2', 1000);
        CallerKeys(c, kMenu, "P");
        CallerKeys(c, "You have played your three games today.", "");
        CallerKeys(c, "Press any key", " ");
        std::string list = ListScores(c);
        EXPECT_THAT(list, ::testing::HasSubstr("JANE DOE"));
        EXPECT_THAT(list, ::testing::HasSubstr("Jane was here"));
        CallerKeys(c, kMenu, "Q");
    });
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_GT(third, 0);
    EXPECT_GT(jane, 0);

    std::string today = HostToday();
    std::string scores = ReadWholeFile(drive_ + "/GUESS.DAT");
    ASSERT_EQ(scores.size(), (kSeeded + 2) * kRecordBytes) << scores;
    // The seeded records are untouched; each caller's record was written in
    // its place.
    EXPECT_EQ(scores.substr(0, kSeeded * kRecordBytes), seeded_);
    EXPECT_EQ(scores.substr(kSeeded * kRecordBytes, kRecordBytes),
              Record("JOHN SMITH", today, 3, 3, first + second + third, "Johns line"));
    EXPECT_EQ(scores.substr((kSeeded + 1) * kRecordBytes), Record("JANE DOE", today, 1, 1, jane, "Jane was here"));
    std::vector<std::string> log = FileLines(drive_ + "/GUESS.LOG");
    ASSERT_EQ(log.size(), 7u) << ReadWholeFile(drive_ + "/GUESS.LOG");
    EXPECT_THAT(log[1], ::testing::EndsWith("Node 1 JOHN SMITH left the game (quit), games: 1, points: " + std::to_string(first)));
    EXPECT_THAT(log[3], ::testing::EndsWith("Node 2 JANE DOE left the game (quit), games: 1, points: " + std::to_string(jane)));
    EXPECT_THAT(log[6], ::testing::EndsWith("Node 1 JOHN SMITH left the game (quit), games: 2, points: " +
                                            std::to_string(second + third)));
}

TEST(DosGuessBuild, TwelveKiBOfItsOwnCodeLeaveMoreThanThirtyTwoKiBOfHeap) {
    std::string report = ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/GUESS.SIZE");
    EXPECT_GE(DosSizeFigure("GUESS", "GUESS own code"), 12 * 1024) << report;
    EXPECT_GE(DosSizeFigure("GUESS", "heap left"), 32 * 1024) << report;
}

}  // namespace
