/*
 * Checks the byte file calls on real files: finding names in any case, refusing what is not a
 * regular file, the cap on open files, and locks between processes. Each test sets up a scratch
 * directory first and then works with relative names. For the lock tests a forked child stands in
 * for another node: it takes its lock before the parent goes on, and the parent ends it by closing
 * a pipe and then reaping it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/file_checks.h"
#include "support/scratch_files.h"

namespace {

TEST(ByteFile, TheChecksBothBuildsRunHold) {
    ScopedScratchDir dir;
    // The return value alone does not settle it: the file named here must also hold the pass text.
    ASSERT_TRUE(RunFileChecks(MakeText("RESULT.TXT")));
    EXPECT_EQ(ReadWholeFile("RESULT.TXT"), kFileChecksPassed);
}

TEST(ByteFile, NamesAreFoundWithoutRegardToCase) {
    ScopedScratchDir dir;
    WriteFileBytes("Data/oneliner.dat", "old\n");
    ByteFile f;
    // The existing file in any case, in a folder found the same way.
    ASSERT_TRUE(FileOpen(f, MakeText("DATA\\ONELINER.DAT"), kFileAppend));
    EXPECT_TRUE(FileWrite(f, "new\n", 4));
    FileClose(f);
    EXPECT_EQ(ReadWholeFile("Data/oneliner.dat"), "old\nnew\n");
    // A new file keeps the name given, in the folder found.
    ASSERT_TRUE(FileOpen(f, MakeText("data\\New.Log"), kFileCreate));
    FileClose(f);
    EXPECT_TRUE(std::filesystem::exists("Data/New.Log"));
    // A missing folder is not created on the way; the open fails.
    EXPECT_FALSE(FileOpen(f, MakeText("nofolder\\x.dat"), kFileCreate));
}

TEST(ByteFile, OnlyARegularFileOpens) {
    ScopedScratchDir dir;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    ByteFile f;
    // "FIFO" reaches the pipe through the case-blind lookup, so that path must refuse it too.
    for (const char* name : {"fifo", "FIFO", "folder", "/dev/zero", "/dev/null"})
        for (std::uint8_t mode : {kFileRead, kFileAppend, kFileUpdate})
            EXPECT_FALSE(FileOpen(f, MakeText(name), mode)) << name << " " << int(mode);
    // The length of 3 carries the zero byte into the name, which must be refused and not cut to
    // "a".
    EXPECT_FALSE(FileOpen(f, MakeText("a\0b", 3), kFileCreate));
}

TEST(ByteFile, EightFilesAtOnceThenARefusal) {
    ScopedScratchDir dir;
    ByteFile files[9];
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(FileOpen(files[i], MakeText("f.dat"), kFileAppend)) << i;
    // The limit counts open files, not different names: all nine opens ask for the same one.
    EXPECT_FALSE(FileOpen(files[8], MakeText("f.dat"), kFileAppend));
    for (ByteFile& f : files) FileClose(f);
    EXPECT_TRUE(FileOpen(files[0], MakeText("f.dat"), kFileAppend));
    FileClose(files[0]);
}

// Another node: a child that takes the lock, says so on a pipe, and holds
// it until its own pipe closes.
struct OtherNode {
    // Stays -1 when the pipes or the lock fail, which is what the callers assert on.
    pid_t pid = -1;
    int release = -1;
};

OtherNode LockInOtherNode(const char* name, std::int32_t offset = 0, std::int32_t length = 0) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // End of file comes only when every write end is closed, so the child's own copy would
        // keep it waiting forever.
        close(hold[1]);
        ByteFile f;
        bool open = FileOpen(f, MakeText(name), length > 0 ? kFileUpdate : kFileAppend);
        bool locked = open && (length > 0 ? FileLockRange(f, offset, length, 0) : FileLock(f, 0));
        char c = locked ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(hold[0], &c, 1);
        // Skips the exit handlers and buffered output inherited from the test process.
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    // Blocks until the child has tried its lock, so no sleep is needed; a child that dies early
    // gives end of file and counts as not locked.
    bool locked = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    return locked ? OtherNode{pid, hold[1]} : OtherNode{};
}

void LetGo(OtherNode& node) {
    // Must precede the wait, since the child exits only once this end closes.
    close(node.release);
    waitpid(node.pid, nullptr, 0);
}

TEST(ByteFile, ALockHeldByAnotherNodeIsWaitedForWithinTheBound) {
    ScopedScratchDir dir;
    OtherNode other = LockInOtherNode("SHARED.DAT");
    ASSERT_GT(other.pid, 0);
    ByteFile f;
    ASSERT_TRUE(FileOpen(f, MakeText("shared.dat"), kFileAppend));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock(f, 200));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_FALSE(FileLock(f, 0));
    LetGo(other);
    EXPECT_TRUE(FileLock(f, 0));
    FileClose(f);
}

TEST(ByteFile, AWaitingLockIsTakenOnceTheOtherNodeLetsGo) {
    ScopedScratchDir dir;
    OtherNode other = LockInOtherNode("SHARED.DAT");
    ASSERT_GT(other.pid, 0);
    pid_t letter = fork();
    if (letter == 0) {
        usleep(150000);  // the other node's work while this one waits
        close(other.release);
        _exit(0);
    }
    // With this copy closed, the second child holds the last one, so the lock is let go after its
    // 150 ms.
    close(other.release);
    ByteFile f;
    ASSERT_TRUE(FileOpen(f, MakeText("SHARED.DAT"), kFileUpdate));
    EXPECT_TRUE(FileLock(f, 5000));
    FileClose(f);
    waitpid(letter, nullptr, 0);
    waitpid(other.pid, nullptr, 0);
}

TEST(ByteFile, ARecordHeldByAnotherNodeLeavesTheOthersFree) {
    ScopedScratchDir dir;
    WriteFileBytes("SCORES.DAT", std::string(24, 'x'));
    OtherNode other = LockInOtherNode("SCORES.DAT", 8, 8);
    ASSERT_GT(other.pid, 0);
    ByteFile f;
    ASSERT_TRUE(FileOpen(f, MakeText("scores.dat"), kFileUpdate));
    // Bytes 8 to 15 are held: 0+8 stops at 7 and 16+8 starts just past, while 15+2 shares one byte
    // and 4+100 spans them all.
    struct Case {
        std::int32_t offset, length;
        bool free;
    } cases[] = {{0, 8, true}, {16, 8, true}, {8, 8, false}, {15, 2, false}, {4, 100, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileLockRange(f, c.offset, c.length, 0), c.free) << c.offset << "+" << c.length;
        if (c.free) FileUnlockRange(f, c.offset, c.length);
    }
    EXPECT_FALSE(FileLock(f, 0));
    // Neither range touches bytes 8 to 15, so the refusal comes from the negative offset and the
    // zero length themselves.
    EXPECT_FALSE(FileLockRange(f, -1, 8, 0));
    EXPECT_FALSE(FileLockRange(f, 0, 0, 0));
    LetGo(other);
    EXPECT_TRUE(FileLockRange(f, 8, 8, 0));
    FileClose(f);
}

}  // namespace
