/*
 * Tests the ansi-render program from outside, by running it through a shell and examining its
 * output and exit code. RunTool does the running; the small checkers below it test the shape of
 * the output, and the tests then compare cells, attributes and cursor with known values. Output is
 * one line per screen row, optionally followed by one hex line per row, and a cursor line at the
 * end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kTool = DOORKIT_TOOLS_DIR "/ansi-render";
const std::string kFixtures = DOORKIT_SOURCE_DIR "/tests/terminal/fixtures/";

struct ToolRun {
    std::string out;
    int code;
};

// 'args' goes into the shell line unquoted, so one string can carry several arguments. The code is
// -1 when the command could not be started or did not exit normally; when the time limit strikes,
// timeout itself exits with 124.
ToolRun RunTool(const std::string& args) {
    ToolRun r{"", -1};
    // A run that never ends counts as a failure, not as a hung suite.
    FILE* p = popen(("timeout 20 " + kTool + " " + args + " 2>/dev/null </dev/null").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Characters of a UTF-8 line (its lead bytes).
int Glyphs(const std::string& line) {
    // The full block is the bytes E2 96 88; 96 and 88 are continuation bytes, so it counts once.
    int n = 0;
    for (unsigned char ch : line)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

bool IsHexLine(const std::string& line) {
    // 80 attribute bytes at two digits each.
    if (line.size() != 160) return false;
    for (char ch : line)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return false;
    return true;
}

// "cursor COLUMN ROW" with the position on the screen.
bool IsCursorLine(const std::string& line) {
    int column = 0, row = 0;
    char rest = 0;
    // A third match means something follows the row number.
    if (std::sscanf(line.c_str(), "cursor %d %d%c", &column, &row, &rest) != 2) return false;
    // Building the line again refuses forms sscanf lets through, such as "cursor 06 20".
    return line == "cursor " + std::to_string(column) + " " + std::to_string(row) && column >= 1 && column <= 80 &&
           row >= 1 && row <= 25;
}

// 25 lines of 80 glyphs, 25 of 80 hex pairs when asked for, the cursor line.
void ExpectWellFormed(const std::string& out, bool attributes) {
    std::vector<std::string> lines = Lines(out);
    // 25 + 25 + 1 lines with attributes, 25 + 1 without.
    ASSERT_EQ(lines.size(), attributes ? 51u : 26u);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(Glyphs(lines[r]), 80) << "row " << r + 1;
    for (int r = 25; r < 50 && attributes; ++r)
        EXPECT_TRUE(IsHexLine(lines[r])) << r;
    EXPECT_TRUE(IsCursorLine(lines.back())) << lines.back();
}

TEST(AnsiRenderTool, RealArtRendersTheSameInAnySplit) {
    // Chunks of 255, 1 and 7 bytes cut the escape sequences at different places.
    ToolRun whole = RunTool("--attributes --chunk 255 " + kFixtures + "burps.ans");
    ToolRun single = RunTool("--attributes --chunk 1 " + kFixtures + "burps.ans");
    ToolRun odd = RunTool("--attributes --chunk 7 " + kFixtures + "burps.ans");
    ASSERT_EQ(whole.code, 0);
    ASSERT_EQ(single.code, 0);
    ExpectWellFormed(whole.out, true);
    EXPECT_EQ(single.out, whole.out);
    EXPECT_EQ(odd.out, whole.out);
    // The SAUCE record after Ctrl-Z is not rendered.
    EXPECT_EQ(whole.out.find("SAUCE"), std::string::npos);
    // Without --attributes: the same glyph lines and cursor line, nothing between.
    std::vector<std::string> lines = Lines(whole.out);
    std::string plain;
    for (int r = 0; r < 25; ++r) plain += lines[r] + "\n";
    plain += lines.back() + "\n";
    EXPECT_EQ(RunTool(kFixtures + "burps.ans").out, plain);
}

TEST(AnsiRenderTool, KnownScreenCellsAttributesAndCursor) {
    ToolRun r = RunTool("--attributes --chunk 2 " + kFixtures + "known.ans");
    ASSERT_EQ(r.code, 0);
    ExpectWellFormed(r.out, true);
    std::vector<std::string> lines = Lines(r.out);
    EXPECT_EQ(lines[0].substr(0, 5), "AB\u2588");  // 219 is the full block
    EXPECT_EQ(lines[2].substr(77), "end");
    EXPECT_EQ(lines[19].substr(4, 1), "z");
    EXPECT_EQ(lines[25].substr(0, 8), "0C1C1C07");
    // Two digits per cell: offset 8 is column 5, where the z of row 20 stands.
    EXPECT_EQ(lines[25 + 19].substr(8, 2), "82");  // green, blinking
    EXPECT_EQ(lines.back(), "cursor 6 20");
    EXPECT_EQ(r.out.find("hidden"), std::string::npos);
}

TEST(AnsiRenderTool, BadUsageAndMissingFile) {
    // 0 and 256 lie just outside the chunk sizes 1 to 255; a usage error gives 2, a file that
    // cannot be rendered 1.
    const char* bad[] = {"", "--chunk", "--chunk 0 x", "--chunk 256 x", "--chunk 3q x", "--bogus x", "a b"};
    for (const char* args : bad) EXPECT_EQ(RunTool(args).code, 2) << args;
    ToolRun missing = RunTool(kFixtures + "no-such-file.ans");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
}

TEST(AnsiRenderTool, WhatIsNoRegularFileIsRefused) {
    // A directory, a device that never ends, a FIFO without a writer.
    std::string fifo = testing::TempDir() + "ansi-render-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Reading /dev/zero would never end and opening a FIFO for reading waits for a writer, so a
    // tool that tried would hit the time limit and not exit with 1.
    for (const std::string& name : {kFixtures, std::string("/dev/zero"), fifo}) {
        ToolRun r = RunTool(name);
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(r.out, "") << name;
    }
    unlink(fifo.c_str());
}

}  // namespace
