#include "support/tmux_harness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::atomic<int> gRunCounter{0};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string Tmux(const DoorRun& run) { return "tmux -u -L " + run.socket + " -f /dev/null "; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

std::string MakeScratchDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/doorkit-e2e-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    return made != nullptr ? std::string(made) : std::string();
}

DoorRun StartDoor(const std::string& workDir, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) {
    DoorRun run;
    run.socket = "doorkit-" + std::to_string(getpid()) + "-" + std::to_string(gRunCounter++);
    run.dir = MakeScratchDir();
    run.exitFile = run.dir + "/exit";
    std::string command = "cd " + Quote(workDir) + " && env";
    for (const auto& e : env) command += " " + Quote(e);
    command += " " + Quote(DOORKIT_TESTDOOR);
    for (const auto& a : args) command += " " + Quote(a);

    // The shell records the terminal settings around the door and then stays,
    // so the last screen can still be read after the door ended.
    std::ofstream script(run.dir + "/run.sh");
    script << "stty -g > " << Quote(run.dir + "/before") << "\n"
           << command << "\n"
           << "echo $? > " << Quote(run.exitFile + ".tmp") << "\n"
           << "stty -g > " << Quote(run.dir + "/after") << "\n"
           << "mv " << Quote(run.exitFile + ".tmp") << " " << Quote(run.exitFile) << "\n"
           << "exec sleep 600\n";
    script.close();
    Run(Tmux(run) + "new-session -d -x 80 -y 25 -s door " + Quote("sh " + run.dir + "/run.sh") + " 2>&1");
    // The door's last screen stays in the pane when it leaves.
    Run(Tmux(run) + "set-option -g alternate-screen off 2>&1");
    return run;
}

void SendKeys(const DoorRun& run, const std::string& keys) {
    Run(Tmux(run) + "send-keys -t door " + keys + " 2>&1");
}

void TypeText(const DoorRun& run, const std::string& text) {
    Run(Tmux(run) + "send-keys -t door -l " + Quote(text) + " 2>&1");
}

std::vector<std::string> CaptureScreen(const DoorRun& run) {
    std::string out = Run(Tmux(run) + "capture-pane -p -t door 2>/dev/null");
    std::vector<std::string> rows;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) rows.push_back(line);
    rows.resize(25);
    return rows;
}

std::string ScreenText(const DoorRun& run) {
    std::string all;
    for (const auto& r : CaptureScreen(run)) all += r + "\n";
    return all;
}

bool WaitForText(const DoorRun& run, const std::string& text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (ScreenText(run).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int WaitForExit(const DoorRun& run, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (std::filesystem::exists(run.exitFile)) return std::atoi(ReadFile(run.exitFile).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

bool TerminalRestored(const DoorRun& run) {
    std::string before = ReadFile(run.dir + "/before");
    return !before.empty() && before == ReadFile(run.dir + "/after");
}

void StopDoor(DoorRun& run) {
    Run(Tmux(run) + "kill-server 2>&1");
    std::error_code ec;
    if (!run.dir.empty()) std::filesystem::remove_all(run.dir, ec);
    run.dir.clear();
}
