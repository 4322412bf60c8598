// FILES RESULT: the file services and the date on the real PC, as the Linux
// suite checks them, then what only DOS shows in one program: a second
// handle waits for the lock the first holds and gets it once it is let go
// (with SHARE, by the region lock; without it, by the lock file), a range
// as well; and
// today's date from DOS.
#include "door/date_time.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"
#include "support/file_checks.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2 || !RunFileChecks(MakeText(argv[1]))) return 1;
    ByteFile result;
    ByteFile first;
    ByteFile second;
    bool open = FileOpen(result, MakeText(argv[1]), kFileAppend) && FileOpen(first, MakeText("NODES.DAT"), kFileAppend) &&
                FileOpen(second, MakeText("nodes.dat"), kFileAppend);
    bool held = FileLock(first, 0) && !FileLock(second, 120);
    FileUnlock(first);
    bool taken = FileLock(second, 0);
    FileUnlock(second);
    // Without SHARE a range takes the lock file, so the whole file: another
    // handle's range waits for it too.
    bool rangeHeld = FileLockRange(first, 8, 8, 0) && !FileLockRange(second, 0, 8, 0);
    FileUnlockRange(first, 8, 8);
    bool rangeTaken = FileLockRange(second, 0, 8, 0);
    FileUnlockRange(second, 0, 8);
    FileClose(first);
    FileClose(second);
    bool gone = !FileExists(MakeText("NODES.LCK"));
    FileWriteText(result, MakeText(open && held && taken && gone ? "second-handle-waits=1\r\n" : "second-handle-waits=0\r\n"));
    FileWriteText(result, MakeText(rangeHeld && rangeTaken && gone ? "range-locks-whole-file=1\r\n" : "range-locks-whole-file=0\r\n"));
    FileWriteText(result, TextJoin(TextJoin("today=", DateText(ClockToday())), "\r\n"));
    FileClose(result);
    return 0;
}
