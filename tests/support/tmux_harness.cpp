#include "support/tmux_harness.h"

#include <signal.h>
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


// Makes one shell word of the text: inside single quotes a quote itself is the one special
// character, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// The command's exit status is dropped; a failed start and a command without output both give an
// empty string.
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

// The run's own server, with tmux's defaults as it comes (alternate screen
// included): no configuration file is read. Its socket lies in the run's
// folder: the server leaves it behind when it is killed.
std::string Tmux(const DoorRun& run) { return "tmux -u -S " + Quote(run.socket) + " -f /dev/null "; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The glyphs tmux draws for the cells of the terminal's line-drawing set.
const char* LineDrawingGlyph(char letter) {
    static const struct {
        char letter;
        const char* glyph;
    } kGlyphs[] = {
        {'j', "\u2518"}, {'k', "\u2510"}, {'l', "\u250C"}, {'m', "\u2514"}, {'n', "\u253C"}, {'q', "\u2500"},
        {'t', "\u251C"}, {'u', "\u2524"}, {'v', "\u2534"}, {'w', "\u252C"}, {'x', "\u2502"}, {'a', "\u2592"},
        {'h', "\u2592"}, {'0', "\u2588"}, {'`', "\u25C6"}, {'f', "\u00B0"}, {'g', "\u00B1"}, {'y', "\u2264"},
        {'z', "\u2265"}, {'{', "\u03C0"}, {'}', "\u00A3"}, {'~', "\u00B7"}, {',', "\u2190"}, {'+', "\u2192"},
        {'-', "\u2191"}, {'.', "\u2193"},
    };
    for (const auto& g : kGlyphs)
        if (g.letter == letter) return g.glyph;
    return nullptr;
}

// A captured row without its colour sequences, the cells drawn from the
// line-drawing set (between SO and SI) as the glyphs the sysop sees.
std::string PlainRow(const std::string& raw) {
    std::string out;
    bool lineDrawing = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\033') {
            // CSI: parameters up to the final byte; any other escape: one more byte.
            if (i + 1 < raw.size() && raw[i + 1] == '[') {
                // Stops on the final byte, which the for loop's own increment then skips:
                // ESC[1;31mx leaves x.
                i += 2;
                while (i < raw.size() && (raw[i] < 0x40 || raw[i] > 0x7E)) ++i;
            } else {
                ++i;
            }
        } else if (c == '\016') {
            lineDrawing = true;
        } else if (c == '\017') {
            lineDrawing = false;
        } else if (lineDrawing && LineDrawingGlyph(c) != nullptr) {
            out += LineDrawingGlyph(c);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

namespace {

// Runs the shell command line 'command' on a pane 80 columns wide and 'rows'
// high, of a tmux server of its own. The shell records the terminal settings
// around it and then stays, so the last screen can still be read after the
// command ended.
DoorRun StartInPane(const std::string& command, int rows) {
    DoorRun run;
    run.dir = MakeScratchDir();
    run.socket = run.dir + "/tmux";
    run.exitFile = run.dir + "/exit";
    std::ofstream script(run.dir + "/run.sh");
    script << "stty -g > " << Quote(run.dir + "/before") << "\n"
           << command << "\n"
           << "echo $? > " << Quote(run.exitFile + ".tmp") << "\n"
           << "stty -g > " << Quote(run.dir + "/after") << "\n"
           << "mv " << Quote(run.exitFile + ".tmp") << " " << Quote(run.exitFile) << "\n"
           << "exec sleep 600\n";
    script.close();
    Run(Tmux(run) + "new-session -d -x 80 -y " + std::to_string(rows) + " -s door " + Quote("sh " + run.dir + "/run.sh") + " 2>&1");
    return run;
}

}  // namespace

DoorRun StartDoor(const std::string& workDir, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, int rows, const std::string& redirect) {
    // A UTF-8 locale unless the test gives another.
    std::string command = "cd " + Quote(workDir) + " && env LC_ALL=C.UTF-8";
    // env applies settings in order, so an LC_ALL given here overrides the default before it.
    for (const auto& e : env) command += " " + Quote(e);
    command += " " + Quote(DOORKIT_TESTDOOR);
    for (const auto& a : args) command += " " + Quote(a);
    if (!redirect.empty()) command += " " + redirect;
    return StartInPane(command, rows);
}

DoorRun StartProgram(const std::vector<std::string>& argv) {
    std::string command = "env LC_ALL=C.UTF-8";
    for (const auto& a : argv) command += " " + Quote(a);
    return StartInPane(command, 25);
}

std::vector<std::string> CaptureScreen(const DoorRun& run) {
    // -N keeps the blanks at a row's end, so a prompt's trailing space is
    // seen; -e keeps the marks of line-drawing cells, which are stored as
    // their letters.
    std::string out = Run(Tmux(run) + "capture-pane -e -N -p -t door 2>/dev/null");
    std::vector<std::string> rows;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) rows.push_back(PlainRow(line));
    // Tests may index rows 0 to 24 even when tmux gave nothing back.
    if (rows.size() < 25) rows.resize(25);
    return rows;
}

std::vector<std::string> CaptureStyledScreen(const DoorRun& run) {
    std::string out = Run(Tmux(run) + "capture-pane -e -p -t door 2>/dev/null");
    std::vector<std::string> rows;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) rows.push_back(line);
    if (rows.size() < 25) rows.resize(25);
    return rows;
}

void ResizePane(const DoorRun& run, int columns, int rows) {
    Run(Tmux(run) + "resize-window -t door -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " 2>&1");
}

void SendKeys(const DoorRun& run, const std::string& keys) {
    // Unquoted, so that the shell splits several key names into separate arguments; a key the
    // shell treats specially must come quoted from the caller.
    Run(Tmux(run) + "send-keys -t door " + keys + " 2>&1");
}

void TypeText(const DoorRun& run, const std::string& text) {
    // With -l the word Enter is typed as five letters, and -- lets the text begin with a dash.
    Run(Tmux(run) + "send-keys -t door -l -- " + Quote(text) + " 2>&1");
}

std::string ScreenText(const DoorRun& run) {
    std::string all;
    // A line end stands between rows, so WaitForText misses a text that wraps from one row to the
    // next.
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
        // A door killed by a signal gives the shell's code for it, 128 plus the number, such as
        // 143 for SIGTERM.
        if (std::filesystem::exists(run.exitFile)) return std::atoi(ReadFile(run.exitFile).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

int DoorPid(const DoorRun& run) {
    // The door is the one child of the pane's shell.
    int shell = std::atoi(Run(Tmux(run) + "display-message -p -t door '#{pane_pid}' 2>/dev/null").c_str());
    if (shell <= 0) return -1;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ended since the listing leaves this empty and is skipped below.
        std::string stat = ReadFile(e.path().string() + "/stat");
        // pid (comm) state ppid ...: the command name may hold blanks.
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        // For "812 (my door) S 640" the scan starts after the bracket and yields state S and
        // parent 640.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == shell)
            return std::atoi(name.c_str());
    }
    return -1;
}

bool SignalDoor(const DoorRun& run, int signal) {
    int pid = DoorPid(run);
    // The check for pid > 0 matters: kill with -1 would signal all processes the user may signal.
    return pid > 0 && kill(pid, signal) == 0;
}

bool TerminalRestored(const DoorRun& run) {
    std::string before = ReadFile(run.dir + "/before");
    // Two missing files would compare equal, hence the test for an empty 'before'.
    return !before.empty() && before == ReadFile(run.dir + "/after");
}

DoorRun StartStoppableDoor(const std::string& workDir) {
    DoorRun run;
    run.dir = MakeScratchDir();
    run.socket = run.dir + "/tmux";
    run.exitFile = run.dir + "/exit";
    std::ofstream script(run.dir + "/run.sh");
    script << "stty -g > " << Quote(run.dir + "/before") << "\n"
           << "set -m\n"
           << "cd " << Quote(workDir) << " && LC_ALL=C.UTF-8 " << Quote(DOORKIT_TESTDOOR) << "\n"
           << "stty -g > " << Quote(run.dir + "/stopped") << "\n"
           << "while [ ! -e " << Quote(run.dir + "/go") << " ]; do sleep 0.05; done\n"
           << "fg > /dev/null\n"
           << "echo $? > " << Quote(run.exitFile) << "\n"
           << "exec sleep 600\n";
    script.close();
    Run(Tmux(run) + "new-session -d -x 80 -y 25 -s door " + Quote("sh " + run.dir + "/run.sh") + " 2>&1");
    return run;
}

bool WaitForStopWithTerminalBack(const DoorRun& run, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(run.dir + "/stopped") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the file written whole
    std::string before = ReadFile(run.dir + "/before");
    // If the door never stopped, 'stopped' is missing, reads as empty and the result is false.
    return !before.empty() && before == ReadFile(run.dir + "/stopped");
}

void ContinueDoor(const DoorRun& run) { std::ofstream(run.dir + "/go").close(); }

void StopDoor(DoorRun& run) {
    // The server goes first, so that the pane is closed before its directory is removed.
    Run(Tmux(run) + "kill-server 2>&1");
    std::error_code ec;
    if (!run.dir.empty()) std::filesystem::remove_all(run.dir, ec);
    // Makes a second call harmless to the file system, since an empty 'dir' is not removed.
    run.dir.clear();
}

std::string MakeExampleDoorDir() {
    std::string dir = MakeScratchDir();
    for (const char* f : {"DOOR.CTL", "DROP.INI"})
        std::filesystem::copy_file(std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / f,
                                   std::filesystem::path(dir) / f);
    return dir;
}

bool LogOnLocally(const DoorRun& run, const std::string& name) {
    // Waits for the prompt, so nothing is typed at a door that has not asked yet. Both waits use
    // the default 5 seconds, so the call can take about 10.
    if (!WaitForText(run, "Please enter your name")) return false;
    TypeText(run, name);
    SendKeys(run, "Enter");
    return WaitForText(run, "Type a String!: ");
}
