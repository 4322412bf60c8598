// The example door, the one-liner wall, met as its users meet it: the sysop
// on a terminal (tmux), and four headless nodes adding lines at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "support/oneliner_dir.h"
#include "support/tmux_harness.h"

namespace {

// The pane's rows without their trailing blanks.
std::string Shown(const DoorRun& run) {
    std::string text;
    for (std::string row : CaptureScreen(run)) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text += row + "\n";
    }
    return text;
}

// Every test gets a folder of its own, and TearDown runs even after a failed ASSERT, so a door in
// run_ is ended in either case. StopDoor must therefore accept a run already stopped, as the
// signal test leaves it, and one never started, as in the four-node test.
class OneLiner : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeOneLinerDir(); }
    void TearDown() override {
        // The door goes first, so that it is not still writing in the folder while that is
        // removed.
        StopDoor(run_);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    DoorRun run_;
};

TEST_F(OneLiner, TheSysopReadsAddsViewsAndQuits) {
    {
        // The wall is laid down under a lower-case name and read back under it below: the door has
        // to find this file and append to it, not begin a second one. The block closes the stream,
        // so all twelve lines are on disk before the door starts.
        std::ofstream wall(dir_ + "/oneliner.dat", std::ios::binary);
        for (int i = 1; i <= 12; ++i) wall << "2026-01-" << (i < 10 ? "0" : "") << i << "\tOld Writer\tolder line " << i << "\r\n";
    }
    run_ = StartOneLiner(dir_);
    ASSERT_TRUE(WaitForText(run_, "Please enter your name")) << ScreenText(run_);
    TypeText(run_, "John Smith");
    SendKeys(run_, "Enter");
    ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
    std::string screen = Shown(run_);
    EXPECT_THAT(screen, ::testing::HasSubstr("-- The One-Liner Wall -- at Orlos BBS!"));
    EXPECT_THAT(screen, ::testing::ContainsRegex("Welcome, John Smith\\.  Time left: [0-9]+ min\\."));
    // The last ten, oldest first: 3 to 12.
    EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("older line 2\n")));
    // The writer's name fills a column 20 wide with one blank after it, so ten letters are
    // followed by eleven blanks.
    EXPECT_THAT(screen, ::testing::HasSubstr("2026-01-03 Old Writer           older line 3\n"));
    EXPECT_THAT(screen, ::testing::HasSubstr("2026-01-12 Old Writer           older line 12\n"));

    SendKeys(run_, "a");
    ASSERT_TRUE(WaitForText(run_, "Your line: ")) << ScreenText(run_);
    // The "|12" must come back as typed, on the screen and in the file. The é goes in as two bytes
    // and is stored as the single byte 0x82.
    TypeText(run_, "caf\xC3\xA9 |12 on the wall");  // é as UTF-8, a PC character in the door
    SendKeys(run_, "Enter");
    ASSERT_TRUE(WaitForText(run_, "John Smith           caf\xC3\xA9 |12 on the wall")) << ScreenText(run_);
    EXPECT_THAT(Shown(run_), ::testing::Not(::testing::HasSubstr("older line 3\n")));
    std::vector<std::string> lines = FileLines(dir_ + "/oneliner.dat");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_THAT(lines.back(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}\tJohn Smith\tcaf\x82 \\|12 on the wall"));

    SendKeys(run_, "v");
    ASSERT_TRUE(WaitForText(run_, "More: [C]ontinue, [S]top, [N]on-stop?")) << ScreenText(run_);
    EXPECT_THAT(ScreenText(run_), ::testing::HasSubstr("THE ONE-LINER WALL - NEWS"));
    SendKeys(run_, "n");
    ASSERT_TRUE(WaitForText(run_, "-- the end of the news --")) << ScreenText(run_);
    ASSERT_TRUE(WaitForText(run_, "Press any key to continue...")) << ScreenText(run_);
    // SAUCE is the record that ANSI art files carry at their end; paging the news must stop before
    // it.
    EXPECT_THAT(ScreenText(run_), ::testing::Not(::testing::HasSubstr("SAUCE")));
    SendKeys(run_, "x");
    ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
    SendKeys(run_, "q");
    EXPECT_EQ(WaitForExit(run_), 0);
    // The farewell is looked for after the exit: it has to remain on the terminal once the door is
    // gone.
    EXPECT_TRUE(WaitForText(run_, "Thanks for writing on the wall!")) << ScreenText(run_);
    lines = FileLines(dir_ + "/ONELINER.LOG");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::MatchesRegex("[-0-9]{10} [:0-9]{8} Node 1 John Smith left the wall \\(quit\\), lines added: 1"));
}

TEST_F(OneLiner, TheVisitIsLoggedWhenTheSysopEjectsTheCaller) {
    run_ = StartOneLiner(dir_);
    ASSERT_TRUE(WaitForText(run_, "Please enter your name")) << ScreenText(run_);
    TypeText(run_, "Jane Doe");
    SendKeys(run_, "Enter");
    ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
    SendKeys(run_, "F10");
    EXPECT_EQ(WaitForExit(run_), 0);
    std::vector<std::string> lines = FileLines(dir_ + "/ONELINER.LOG");
    ASSERT_EQ(lines.size(), 1u);
    // Only the end is compared, since the line begins with the date and time of the run.
    EXPECT_THAT(lines[0], ::testing::EndsWith("Node 1 Jane Doe left the wall (ejected), lines added: 0"));
}

TEST_F(OneLiner, ASignalThatEndsTheDoorStillLogsTheVisit) {
    // Both rounds share one folder, so the log grows by a line a signal and must hold two at the
    // end.
    for (int sig : {SIGTERM, SIGINT}) {
        run_ = StartOneLiner(dir_);
        ASSERT_TRUE(WaitForText(run_, "Please enter your name")) << ScreenText(run_);
        TypeText(run_, "Jane Doe");
        SendKeys(run_, "Enter");
        ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
        ASSERT_TRUE(SignalDoor(run_, sig));
        EXPECT_EQ(WaitForExit(run_), 0) << sig;
        EXPECT_TRUE(TerminalRestored(run_)) << sig;
        // run_ is used again in the next round, so this round's session has to be ended before it
        // is overwritten.
        StopDoor(run_);
    }
    std::vector<std::string> lines = FileLines(dir_ + "/ONELINER.LOG");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_THAT(line, ::testing::EndsWith("Node 1 Jane Doe left the wall (ended by the system), lines added: 0"));
}

// Four nodes, headless with their keys from a file, each adding 300 lines
// at the same time: the wall must hold 1,200 whole lines, each once.
TEST_F(OneLiner, FourNodesAddingAtOnceLeaveOnlyWholeLines) {
    constexpr int kNodes = 4;
    constexpr int kLinesEach = 300;
    pid_t nodes[kNodes];
    for (int n = 1; n <= kNodes; ++n) {
        std::string keys = "Node" + std::to_string(n) + " Caller\r";
        for (int k = 1; k <= kLinesEach; ++k) keys += "Anode " + std::to_string(n) + " line " + std::to_string(k) + "\r";
        keys += "Q";
        std::string keyFile = dir_ + "/keys" + std::to_string(n);
        // The unnamed stream is closed at the end of this statement, so the key file is complete
        // before the child opens it.
        std::ofstream(keyFile, std::ios::binary) << keys;
        std::string node = "/N" + std::to_string(n);
        // A failed fork leaves -1 here. Both loops below pass over it, so ended stays short of
        // kNodes and the test fails at the count.
        nodes[n - 1] = fork();
        if (nodes[n - 1] == 0) {
            int in = open(keyFile.c_str(), O_RDONLY);
            int out = open("/dev/null", O_WRONLY);
            // The child leaves by _exit, so it never runs on into the test's own code; 127 makes
            // the parent's check for exit code 0 fail.
            if (in < 0 || out < 0 || chdir(dir_.c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            setenv("DOORKIT_CONSOLE", "headless", 1);
            execl(DOORKIT_ONELINER, "oneliner", node.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int ended = 0;
    while (ended < kNodes && std::chrono::steady_clock::now() < deadline) {
        // By reference, because -1 written into the array marks a node as already reaped; a second
        // waitpid on it would fail.
        for (pid_t& pid : nodes) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = -1;
                ++ended;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // TearDown knows nothing of these processes, so those still running at the deadline are killed
    // and reaped before the ASSERT below can leave the test.
    for (pid_t pid : nodes)
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    ASSERT_EQ(ended, kNodes);

    std::vector<std::string> lines = FileLines(dir_ + "/ONELINER.DAT");
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kNodes * kLinesEach));
    // The node number is caught twice, from the name and from the text. Were the two to differ,
    // the line would be pieced together from two nodes' writes.
    const std::regex whole("[0-9]{4}-[0-9]{2}-[0-9]{2}\tNode([1-4]) Caller\tnode ([1-4]) line ([0-9]+)");
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        EXPECT_EQ(m[1], m[2]) << line;
        // Skipping the date and its tab, 11 characters, leaves name and text, so a line written
        // twice is caught even if midnight fell between the two.
        EXPECT_TRUE(seen.insert(line.substr(11)).second) << line;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNodes * kLinesEach));
    std::vector<std::string> log = FileLines(dir_ + "/ONELINER.LOG");
    ASSERT_EQ(log.size(), static_cast<std::size_t>(kNodes));
    std::set<std::string> visits;
    // The stamp takes 20 characters: a date of 10, a blank, a time of 8, a blank. The nodes end in
    // no fixed order, hence the set; the size check above catches a visit logged twice, which a
    // set would hide.
    for (const std::string& line : log) visits.insert(line.substr(20));
    EXPECT_EQ(visits, (std::set<std::string>{"Node 1 Node1 Caller left the wall (quit), lines added: 300",
                                             "Node 2 Node2 Caller left the wall (quit), lines added: 300",
                                             "Node 3 Node3 Caller left the wall (quit), lines added: 300",
                                             "Node 4 Node4 Caller left the wall (quit), lines added: 300"}));
    // Each caller's record was counted under its own lock: one record a
    // caller, every line counted. Every node left the list of who is here.
    std::vector<std::string> callers = FileLines(dir_ + "/WRITERS.DAT");
    std::set<std::string> records(callers.begin(), callers.end());
    std::set<std::string> expected;
    for (int n = 1; n <= kNodes; ++n) {
        std::string name = "Node" + std::to_string(n) + " Caller";
        // A record is the name padded to 30 and the count right-aligned in 8: "Node1 Caller" is 12
        // long, so 18 blanks follow it, then "     300".
        expected.insert(name + std::string(30 - name.size(), ' ') + "     300");
    }
    EXPECT_EQ(callers.size(), static_cast<std::size_t>(kNodes));
    EXPECT_EQ(records, expected);
    // A record of 98 blanks is an empty place in the list.
    for (const std::string& record : FileLines(dir_ + "/WHOSIN.DAT")) EXPECT_EQ(record, std::string(98, ' '));
}

// Two nodes at the wall on terminals of their own: each sees the other in
// who is here, one talks to the other through the menu and the forms, the
// whole wall is paged, and the caller's count of lines is kept.
TEST_F(OneLiner, TwoNodesSeeEachOtherTalkAndPageTheWall) {
    {
        std::ofstream wall(dir_ + "/ONELINER.DAT", std::ios::binary);
        for (int i = 1; i <= 30; ++i) wall << "2026-01-01\tOld Writer\tpaged line " << i << "\r\n";
    }
    run_ = StartOneLiner(dir_, {}, {"/N1"});
    DoorRun other = StartOneLiner(dir_, {}, {"/N2"});
    // The pairs hold pointers, so the loop works on the two runs themselves and not on copies.
    // Both callers are at the menu before either asks who is here.
    for (auto [run, name] : {std::pair<DoorRun*, const char*>{&run_, "John Smith"}, {&other, "Jane Doe"}}) {
        ASSERT_TRUE(WaitForText(*run, "Please enter your name")) << ScreenText(*run);
        TypeText(*run, name);
        SendKeys(*run, "Enter");
        ASSERT_TRUE(WaitForText(*run, "[Q]uit:")) << ScreenText(*run);
    }
    EXPECT_THAT(Shown(run_), ::testing::HasSubstr("Your lines: 0"));
    SendKeys(run_, "w");
    ASSERT_TRUE(WaitForText(run_, "Press any key to continue...")) << ScreenText(run_);
    // Both rows are matched as one string, so they must stand next to each other in node order.
    EXPECT_THAT(Shown(run_), ::testing::HasSubstr("Node 1    John Smith                     at the wall\n"
                                                  "Node 2    Jane Doe                       at the wall\n"));

    SendKeys(other, "t");
    ASSERT_TRUE(WaitForText(other, "Talk to: ")) << ScreenText(other);
    SendKeys(other, "o");
    ASSERT_TRUE(WaitForText(other, "Node (1-9999): ")) << ScreenText(other);
    TypeText(other, "1");
    SendKeys(other, "Enter");
    ASSERT_TRUE(WaitForText(other, "Message: Hello from the wall!")) << ScreenText(other);
    // The form comes with its text filled in. Five backspaces take away "wall!", and "door" makes
    // it "Hello from the door".
    for (int i = 0; i < 5; ++i) SendKeys(other, "BSpace");
    TypeText(other, "door");
    SendKeys(other, "Enter");
    ASSERT_TRUE(WaitForText(other, "Sent.")) << ScreenText(other);
    SendKeys(other, "x");
    ASSERT_TRUE(WaitForText(other, "[Q]uit:")) << ScreenText(other);
    // Node 1, waiting at its key, shows it by itself.
    ASSERT_TRUE(WaitForText(run_, "Message from node 2, Jane Doe: Hello from the door", 10000)) << ScreenText(run_);

    // Node 1 has stood at this prompt since its "w", without a key, while the message was sent and
    // shown.
    SendKeys(run_, "x");
    ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
    SendKeys(run_, "a");
    ASSERT_TRUE(WaitForText(run_, "Your line: ")) << ScreenText(run_);
    TypeText(run_, "counted");
    SendKeys(run_, "Enter");
    ASSERT_TRUE(WaitForText(run_, "Your lines: 1")) << ScreenText(run_);

    SendKeys(run_, "l");
    ASSERT_TRUE(WaitForText(run_, "More: [C]ontinue, [S]top, [N]on-stop?")) << ScreenText(run_);
    std::string first = Shown(run_);
    EXPECT_THAT(first, ::testing::HasSubstr("2026-01-01 Old Writer           paged line 1\n"));
    EXPECT_THAT(first, ::testing::HasSubstr("paged line 23\n"));
    EXPECT_THAT(first, ::testing::Not(::testing::HasSubstr("paged line 24")));
    SendKeys(run_, "c");
    ASSERT_TRUE(WaitForText(run_, "Press any key to continue...")) << ScreenText(run_);
    EXPECT_THAT(Shown(run_), ::testing::HasSubstr("John Smith           counted\n"));
    SendKeys(run_, "x");
    ASSERT_TRUE(WaitForText(run_, "[Q]uit:")) << ScreenText(run_);
    SendKeys(run_, "q");
    // Node 1 must have ended before node 2 asks again, or its name could still be in the list.
    EXPECT_EQ(WaitForExit(run_), 0);

    // Node 1 has left: node 2 sees itself alone.
    SendKeys(other, "w");
    ASSERT_TRUE(WaitForText(other, "Press any key to continue...")) << ScreenText(other);
    EXPECT_THAT(Shown(other), ::testing::Not(::testing::HasSubstr("John Smith")));
    SendKeys(other, "x");
    ASSERT_TRUE(WaitForText(other, "[Q]uit:")) << ScreenText(other);
    SendKeys(other, "q");
    EXPECT_EQ(WaitForExit(other), 0);
    // TearDown stops run_ alone, so the second door is stopped here.
    StopDoor(other);
    // Jane Doe added no line and so has no record; John Smith's is the whole file.
    EXPECT_EQ(FileLines(dir_ + "/WRITERS.DAT"), std::vector<std::string>{"John Smith" + std::string(20, ' ') + "       1"});
}

}  // namespace
