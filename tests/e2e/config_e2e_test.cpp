// The real test door started as a BBS or a sysop would: the help screen, the
// local logon, and a drop file of each shipped format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/drop_fixtures.h"
#include "support/help_screen.h"
#include "support/screen_cells.h"
#include "support/tmux_harness.h"

namespace {

// Each test works in a scratch folder that SetUp makes and supplies with DROP.INI, starts the door
// there and compares rows of the captured terminal with exact text. run_ holds one door at a time,
// so a test that starts several stops each one before assigning the next. TearDown stops the door
// before it removes the folder the door runs in.
class ConfigRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchDir();
        Copy("examples/DROP.INI", "DROP.INI");
    }
    void TearDown() override {
        StopDoor(run_);
        std::filesystem::remove_all(dir_);
    }
    void Copy(const std::string& from, const std::string& as) {
        std::filesystem::copy_file(std::filesystem::path(DOORKIT_SOURCE_DIR) / from, std::filesystem::path(dir_) / as,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Rows count from 1 as on a screen while the captured vector counts from 0, so Row(25) reads
    // element 24 and needs a terminal of at least 25 rows.
    std::string Row(int row) { return TrimRight(CaptureScreen(run_)[static_cast<std::size_t>(row - 1)]); }

    std::string dir_;
    DoorRun run_;
};


TEST_F(ConfigRun, HelpScreenThenExitCodeZero) {
    // The help stays on the terminal after the door ended: tmux's own, a
    // 24-row one, xterm's, and the Linux console's without an alternate screen.
    struct Case {
        int rows;
        std::vector<std::string> env;
    };
    for (const Case& c : {Case{25, {}}, Case{24, {}}, Case{25, {"TERM=xterm"}}, Case{24, {"TERM=linux"}}}) {
        run_ = StartDoor(dir_, {"/?"}, c.env, c.rows);
        // Waiting for the exit first means the rows compared below are what the door left behind,
        // not a picture it was still showing.
        EXPECT_EQ(WaitForExit(run_), 0);
        ASSERT_TRUE(WaitForText(run_, "{Show this Screen}")) << ScreenText(run_);
        for (int row = 1; row <= 16; ++row) EXPECT_EQ(Row(row), kHelpScreen[row - 1]) << "row " << row;
        EXPECT_TRUE(TerminalRestored(run_));
        StopDoor(run_);
    }
}

TEST_F(ConfigRun, HelpPipedIntoAPagerArrivesAsText) {
    // `testdoor /? | less`: stdout is no terminal, so the screen shows
    // nowhere, and the help reaches the pipe as its lines (under the
    // notice on stderr).
    run_ = StartDoor(dir_, {"/?"}, {}, 25, "| cat");
    EXPECT_EQ(WaitForExit(run_), 0);
    ASSERT_TRUE(WaitForText(run_, "{Show this Screen}")) << ScreenText(run_);
    int top = 1;
    while (top < 10 && Row(top) != kHelpScreen[0]) ++top;
    for (int line = 0; line < kHelpScreenLines; ++line)
        EXPECT_EQ(Row(top + line), kHelpScreen[line]) << "line " << line + 1 << "\n" << ScreenText(run_);
    EXPECT_TRUE(TerminalRestored(run_));
}

TEST_F(ConfigRun, NoDropFileShowsTheLocalLogon) {
    run_ = StartDoor(dir_, {});
    ASSERT_TRUE(WaitForText(run_, "Local Logon")) << ScreenText(run_);
    std::string edge;
    // 31 is the box's inner width: 10 blanks, the 11 characters of "Local Logon" and 10 blanks.
    // The line character takes several bytes in UTF-8, so it is appended as a string.
    for (int i = 0; i < 31; ++i) edge += "\u2500";
    EXPECT_EQ(Row(2), "\u250C" + edge + "\u2510");
    EXPECT_EQ(Row(3), "\u2502          Local Logon          \u2502");
    EXPECT_EQ(Row(4), "\u2514" + edge + "\u2518");
    EXPECT_EQ(Row(6), "Please enter your name below (or leave blank for Orlo Sysop):");
    EXPECT_EQ(Row(7), ">");
    SendKeys(run_, "Enter");
    ASSERT_TRUE(WaitForText(run_, "Type a String!: ")) << ScreenText(run_);
    EXPECT_EQ(Row(25).substr(0, 10), "Orlo Sysop");
}

TEST_F(ConfigRun, EachShippedFormatPutsTheCallerOnTheStatusLine) {
    for (const auto& f : kLocalDropFixtures) {
        Copy(FixtureFile(f), f.file);
        run_ = StartDoor(dir_, {std::string("/D") + f.type});
        EXPECT_TRUE(WaitForText(run_, "Type a String!: ")) << f.variant << "\n" << ScreenText(run_);
        EXPECT_EQ(Row(25).substr(0, std::string(f.callerName).size()), f.callerName) << f.variant;
        StopDoor(run_);
        // The drop file goes before the next round, so each door finds just the one its /D switch
        // names.
        std::filesystem::remove(std::filesystem::path(dir_) / f.file);
    }
}

}  // namespace
