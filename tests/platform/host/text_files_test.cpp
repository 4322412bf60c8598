/*
 * Checks how the platform's text files split lines and look up names, using real files on disk.
 * Each test makes a scratch folder, writes raw bytes there under relative names and reads them
 * back, mostly through a helper that turns a whole file into a list of lines. A file that does not
 * open gives one marker line, which keeps it apart from an empty file, whose list is empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch_files.h"

namespace {

std::vector<std::string> ReadAll(const char* name) {
    std::vector<std::string> lines;
    TextFile f;
    if (!TextFileOpen(f, MakeText(name))) return {"<not opened>"};
    while (!TextFileEnd(f)) {
        String line = TextFileReadLine(f);
        // The length is passed along, so a NUL inside a line survives into the std::string and can
        // be compared.
        lines.emplace_back(line.chars, line.length);
    }
    TextFileClose(f);
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextFile, LineEndsAndCuts) {
    ScopedScratchDir dir;
    std::string longLine(100000, 'x');
    // In "mixed", CRLF counts as one end but two CRs as two, hence the empty line between b and c.
    // The literal after \x1a is split because the hex escape would otherwise take in the c that
    // follows.
    const std::vector<LineCase> cases = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"lone cr", "one\rtwo\rthree", {"one", "two", "three"}},
        {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
        {"no line end", "only", {"only"}},
        {"empty", "", {}},
        {"ctrl-z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
        {"ctrl-z at a line start", "a\r\n\x1a\r\nb", {"a"}},
        {"nul and binary bytes kept", std::string("a\0b\xff\x01", 5) + "\n", {std::string("a\0b\xff\x01", 5)}},
        {"255 kept, rest skipped", std::string(300, 'y') + "\nnext", {std::string(255, 'y'), "next"}},
        {"100 KB line", longLine + "\r\nafter", {std::string(255, 'x'), "after"}},
        {"100 KB without line end", longLine, {std::string(255, 'x')}},
    };
    for (const auto& c : cases) {
        WriteFileBytes("f.txt", c.bytes);
        EXPECT_EQ(ReadAll("f.txt"), c.lines) << c.name;
    }
}

TEST(TextFile, OnlyARegularFileOpens) {
    ScopedScratchDir dir;
    WriteFileBytes("sub/x.txt", "x");
    WriteFileBytes("real.txt", "real\n");
    // Files that never end or block the open: each must fail at once.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.lnk"), 0);
    ASSERT_EQ(symlink("real.txt", "real.lnk"), 0);
    TextFile f;
    for (const char* name : {"absent.txt", "sub", "", "/dev/zero", "\\dev\\ZERO", "zero.lnk", "ZERO.LNK", "fifo", "FIFO"})
        EXPECT_FALSE(TextFileOpen(f, MakeText(name))) << name;
    EXPECT_EQ(ReadAll("REAL.LNK"), std::vector<std::string>{"real"});
    // After nothing but failed opens, f must count as ended and give empty lines, so a read loop
    // on it stops at once.
    EXPECT_TRUE(TextFileEnd(f));
    EXPECT_EQ(TextFileReadLine(f).length, 0);
}

TEST(TextFile, NamesResolveAsADosUserExpects) {
    ScopedScratchDir dir;
    WriteFileBytes("BBS/Node1/door.sys", "found\n");
    WriteFileBytes("exact.TXT", "exact\n");
    for (const char* name : {"BBS/Node1/door.sys", "BBS\\Node1\\door.sys", "bbs\\NODE1\\DOOR.SYS", "Bbs/node1/Door.Sys"})
        EXPECT_EQ(ReadAll(name), std::vector<std::string>{"found"}) << name;
    EXPECT_EQ(ReadAll("EXACT.txt"), std::vector<std::string>{"exact"});
    EXPECT_EQ(ReadAll("bbs\\node2\\door.sys"), std::vector<std::string>{"<not opened>"});
    std::string absolute = dir.path + "\\bbs\\NODE1\\DOOR.SYS";
    EXPECT_EQ(ReadAll(absolute.c_str()), std::vector<std::string>{"found"});
}

}  // namespace
