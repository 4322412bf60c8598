/*
 * Builds a drive folder, runs DOSBox on it in a child process and decodes the screen file a run
 * leaves there. A test makes the drive first, may add key files, then runs its commands and reads
 * the results from the same folder. RunDosBox reports only how DOSBox itself ended, so the outcome
 * of a DOS program has to come back through a file on the drive.
 */
#include "support/dosbox_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/tmux_harness.h"

namespace {

// Two bytes for each of the 2000 cells, then the cursor's column and row: 4002 bytes.
constexpr int kScreenBytes = 80 * 25 * 2 + 2;

struct KeyScan {
    char ch;
    std::uint8_t scan;
};
constexpr KeyScan kScans[] = {{'\r', 0x1C}, {'\b', 0x0E}, {'\x1b', 0x01}, {' ', 0x39}};
// Printable keys carry a scan code too; the door reads only the character.
constexpr std::uint8_t kAnyScan = 0x10;

}  // namespace

std::vector<BiosKey> BiosKeys(const std::string& text) {
    std::vector<BiosKey> keys;
    for (char c : text) {
        std::uint8_t scan = kAnyScan;
        for (KeyScan k : kScans)
            if (k.ch == c) scan = k.scan;
        // Enter becomes 0x1C0D and 'A' becomes 0x1041. Without the unsigned cast a character above
        // 127 would be sign-extended over the scan code.
        keys.push_back(static_cast<BiosKey>(static_cast<std::uint8_t>(c) | (scan << 8)));
    }
    return keys;
}

BiosKey ExtendedKey(int scanCode) { return static_cast<BiosKey>(scanCode << 8); }

std::string TextScreenRow(const TextScreen& screen, int row) {
    std::string s(reinterpret_cast<const char*>(screen.chars[row - 1]), 80);
    // On an all-blank row the search gives npos, which wraps to 0 when 1 is added, so the whole
    // row is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string TextScreenDump(const TextScreen& screen) {
    std::ostringstream out;
    for (int r = 1; r <= 25; ++r) {
        char attr[8];
        std::snprintf(attr, sizeof attr, "%02X", screen.attrs[r - 1][0]);
        out << (r < 10 ? " " : "") << r << " " << attr << " |" << TextScreenRow(screen, r) << "\n";
    }
    out << "cursor " << screen.column << "," << screen.row << "\n";
    return out.str();
}

std::string MakeDosDrive() {
    std::string drive = MakeExampleDoorDir();
    // The match is on upper-case extensions; the .SIZE reports stay in the build folder, where
    // DosSizeFigure reads them.
    for (const auto& e : std::filesystem::directory_iterator(DOORKIT_DOS_DIR))
        if (e.path().extension() == ".COM" || e.path().extension() == ".EXE") std::filesystem::copy_file(e.path(), std::filesystem::path(drive) / e.path().filename());
    return drive;
}

void WriteDosKeys(const std::string& drive, const std::string& name, const std::vector<BiosKey>& keys) {
    std::ofstream out(std::filesystem::path(drive) / name, std::ios::binary);
    for (BiosKey k : keys) {
        // Low byte first, the order in which a PC keeps a word.
        out.put(static_cast<char>(k & 0xFF));
        out.put(static_cast<char>(k >> 8));
    }
}

bool RunDosBox(const std::string& drive, const std::vector<std::string>& commands, const std::vector<std::string>& conf,
               int timeoutMs) {
    std::string confPath = drive + "/dosbox.conf";
    {
        // The inner block closes the file before the fork, so that DOSBox finds it fully written.
        std::ofstream out(confPath);
        // cycles=auto: a waiting door does not burn a core; no sound device.
        out << "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\ncycles=auto\n[mixer]\nnosound=true\n"
               "[speaker]\npcspeaker=false\ntandy=off\n[midi]\nmpu401=none\nmididevice=none\n"
               "[serial]\nserial1=disabled\nserial2=disabled\n";
        // These lines follow the defaults, so a caller can open [serial] again and set serial1 to
        // something other than disabled.
        for (const std::string& line : conf) out << line << "\n";
        out << "[autoexec]\n@echo off\nmount c \"" << drive << "\" >NUL\nc:\n";
        for (const std::string& c : commands) out << c << "\n";
        out << "exit\n";
    }
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // DOSBox keeps its own settings under HOME; the run's folder holds them.
        setenv("HOME", drive.c_str(), 1);
        std::freopen((drive + "/dosbox.log").c_str(), "w", stdout);
        // Append mode, since a second "w" would empty the log just opened for stdout.
        std::freopen((drive + "/dosbox.log").c_str(), "a", stderr);
        execlp("dosbox", "dosbox", "-conf", confPath.c_str(), "-exit", static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit keeps the child from running the test program's
        // exit handlers, and 127 makes the parent answer false.
        _exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // With WNOHANG the call gives 0 while DOSBox still runs. An end by signal counts as a
        // failure, like a nonzero exit code.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

long DosSizeFigure(const std::string& program, const std::string& label) {
    std::istringstream report(ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/" + program + ".SIZE"));
    std::string line;
    // The blank required after the label keeps a longer label with the same beginning from
    // matching.
    while (std::getline(report, line))
        if (line.compare(0, label.size(), label) == 0 && line.size() > label.size() && line[label.size()] == ' ')
            return std::strtol(line.c_str() + label.size(), nullptr, 10);
    return -1;
}

bool ReadSnap(const std::string& path, TextScreen& screen) {
    std::string bytes = ReadWholeFile(path);
    // A missing file reads as empty and fails here too; 'screen' is then left as it was.
    if (bytes.size() != kScreenBytes) return false;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // The cell at row 1, column 5, both from 0, has its character at byte 170 and its
            // attribute at 171.
            screen.chars[r][c] = static_cast<std::uint8_t>(bytes[(r * 80 + c) * 2]);
            screen.attrs[r][c] = static_cast<std::uint8_t>(bytes[(r * 80 + c) * 2 + 1]);
        }
    screen.column = static_cast<std::uint8_t>(bytes[kScreenBytes - 2]);
    screen.row = static_cast<std::uint8_t>(bytes[kScreenBytes - 1]);
    return true;
}

std::string HostToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
