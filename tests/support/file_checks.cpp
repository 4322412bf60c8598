/*
 * Puts the file services and the clock through fixed checks and writes one result line for each
 * into gResult. The groups run in a set order: CheckNames needs the WALL.DAT and the empty NEW.DAT
 * that CheckModes leaves, while the other groups make the files they use. A failed check does not
 * stop the run but shows as a 0, so the verdict comes from comparing the result file with
 * kFileChecksPassed.
 */
#include "support/file_checks.h"

#include "platform/clock.h"
#include "platform/files.h"

namespace {

// Open from the start of RunFileChecks to its end, so the checks run with this handle in use
// beside their own.
ByteFile gResult;

void Report(const char* name, bool passed) {
    String line = MakeText(name);
    TextAppend(line, passed ? "=1\r\n" : "=0\r\n");
    FileWriteText(gResult, line);
}

// False when either the open or the write fails. An empty text is a write of 0 bytes, which has to
// answer true for "create-empties" to hold.
bool Write(const char* name, std::uint8_t mode, const char* bytes) {
    ByteFile f;
    if (!FileOpen(f, MakeText(name), mode)) return false;
    bool written = FileWrite(f, bytes, CStringLength(bytes));
    FileClose(f);
    return written;
}

// The whole file as a text (its first 255 bytes).
String Contents(const char* name) {
    String all;
    ByteFile f;
    if (!FileOpen(f, MakeText(name), kFileRead)) return MakeText("<absent>");
    int got = FileRead(f, all.chars, kTextMax);
    // A failed read gives a negative count and is taken as an empty text; kTextMax still fits the
    // length byte.
    all.length = static_cast<std::uint8_t>(got < 0 ? 0 : got);
    FileClose(f);
    return all;
}

// Each step works on what the one before left and spells the name in another case, so the steps
// cannot be reordered. The append to NEW.DAT expects a folder where that file does not exist yet.
void CheckModes() {
    Report("create-writes", Write("Wall.Dat", kFileCreate, "one\r\n"));
    Report("append-finds-any-case", Write("WALL.DAT", kFileAppend, "two\r\n"));
    Report("read-back", TextEquals(Contents("wall.dat"), "one\r\ntwo\r\n"));
    // Update mode must neither empty the file nor start at its end: "ONE" replaces the first three
    // of ten bytes and the other seven stay.
    Report("update-writes-at-start", Write("wall.DAT", kFileUpdate, "ONE") && TextEquals(Contents("WALL.DAT"), "ONE\r\ntwo\r\n"));
    Report("append-makes-absent", Write("NEW.DAT", kFileAppend, "x") && TextEquals(Contents("new.dat"), "x"));
    Report("create-empties", Write("new.dat", kFileCreate, "") && TextEquals(Contents("NEW.DAT"), ""));
}

void CheckLongLines() {
    String line;
    // The alphabet repeats every 26 characters, so a character lost or doubled where two parts
    // meet shifts the text and fails the comparison.
    for (int i = 0; i < kTextMax; ++i) TextAppendChar(line, static_cast<char>('a' + i % 26));
    ByteFile f;
    bool made = FileOpen(f, MakeText("LONG.TXT"), kFileCreate);
    // A line of 600 characters: two full parts and 90 more.
    made = made && FileWriteText(f, line) && FileWriteText(f, line) && FileWrite(f, line.chars, 90) &&
           FileWrite(f, "\r\nend\nlast", 10);
    FileClose(f);
    TextFile t;
    bool open = made && TextFileOpen(t, MakeText("long.txt"));
    String part;
    // The answer tells whether the part reached the end of its line: false for the two parts of
    // 255, true for the last 90.
    bool ends1 = TextFileReadPart(t, part);
    bool first = !ends1 && TextEquals(part, line);
    bool ends2 = TextFileReadPart(t, part);
    bool second = !ends2 && TextEquals(part, line);
    bool ends3 = TextFileReadPart(t, part);
    bool third = ends3 && TextEquals(part, MakeText(line.chars, 90));
    // "end" closes with a bare LF and "last" with the end of the file; both must count as whole
    // lines, like the long one closed by CR LF.
    bool next = TextFileReadPart(t, part) && TextEquals(part, "end");
    bool last = TextFileReadPart(t, part) && TextEquals(part, "last") && TextFileEnd(t);
    TextFileClose(t);
    Report("long-line-in-parts", open && first && second && third);
    Report("lines-after-it", next && last);
    open = TextFileOpen(t, MakeText("LONG.TXT"));
    // The whole-line read must drop the 345 characters past the first 255 and go on at the next
    // line, not in the middle of this one.
    bool cut = open && TextEquals(TextFileReadLine(t), line) && TextEquals(TextFileReadLine(t), "end");
    TextFileClose(t);
    Report("kit-lines-cut-at-255", cut);
}

void CheckNames() {
    Report("rename", FileRename(MakeText("wall.dat"), MakeText("WALL.OLD")));
    Report("renamed-exists", FileExists(MakeText("wall.old")) && !FileExists(MakeText("WALL.DAT")));
    // Both files exist at this point, so the existing target is what the refusal is about.
    Report("rename-onto-existing-fails", !FileRename(MakeText("WALL.OLD"), MakeText("NEW.DAT")));
    Report("delete", FileDelete(MakeText("Wall.Old")) && !FileExists(MakeText("WALL.OLD")));
    Report("delete-absent-fails", !FileDelete(MakeText("WALL.OLD")));
    ByteFile f;
    Report("open-absent-fails", !FileOpen(f, MakeText("ABSENT.DAT"), kFileRead) && f.slot == -1);
    Report("open-empty-name-fails", !FileOpen(f, String(), kFileAppend));
    Report("open-bad-mode-fails", !FileOpen(f, MakeText("NEW.DAT"), 9));
    char byte = 0;
    // The handle has been through failed opens only, and these must have left it closed.
    Report("closed-file-answers", FileRead(f, &byte, 1) == -1 && !FileWrite(f, "x", 1) && !FileLock(f, 0));
    bool open = FileOpen(f, MakeText("NEW.DAT"), kFileRead);
    // NEW.DAT is empty, so the read must answer 0 for the end of the file, as distinct from the -1
    // of a closed handle.
    Report("read-handle-refuses-writes", open && !FileWrite(f, "x", 1) && FileRead(f, &byte, 1) == 0);
    FileClose(f);
}

void CheckLock() {
    ByteFile f;
    // Append keeps earlier content, so the comparison with a single line below needs a folder
    // without a SHARED.DAT.
    bool open = FileOpen(f, MakeText("SHARED.DAT"), kFileAppend);
    bool locked = open && FileLock(f, 0);
    bool written = FileWrite(f, "line\r\n", 6);
    FileUnlock(f);
    bool again = FileLock(f, 0);
    FileUnlock(f);
    FileClose(f);
    Report("lock-write-unlock", locked && written && again);
    Report("lock-leaves-data-alone", TextEquals(Contents("SHARED.DAT"), "line\r\n"));
}

// Three records of eight bytes: a place is moved, told and measured, a
// record read and written by index, the file cut.
void CheckRecords() {
    ByteFile f;
    bool open = FileOpen(f, MakeText("Records.Dat"), kFileCreate);
    FileClose(f);
    // The file is opened again in update mode, which keeps its content and serves both the reads
    // and the writes below.
    open = open && FileOpen(f, MakeText("RECORDS.DAT"), kFileUpdate);
    // Record 1 is written twice. The second write must land on bytes 8 to 15 again, leaving the
    // size at 24.
    bool written = FileWriteRecord(f, 0, "record-0", 8) && FileWriteRecord(f, 1, "record-1", 8) &&
                   FileWriteRecord(f, 2, "record-2", 8) && FileWriteRecord(f, 1, "RECORD-1", 8);
    Report("records-written", open && written && FileSize(f) == 24);
    // Record 4 would start at byte 32 and leave a gap after byte 24. Records 0 to 2 were each
    // accepted exactly at the end.
    Report("record-past-the-end-refused", !FileWriteRecord(f, 4, "record-4", 8) && FileSize(f) == 24);
    char record[8] = {};
    bool read = FileReadRecord(f, 1, record, 8) && TextEquals(MakeText(record, 8), "RECORD-1");
    // Reading record 1 leaves the place behind it, at 16; record 3 would start at the end, where
    // there is nothing to read.
    Report("record-read-by-index", read && FileTell(f) == 16 && !FileReadRecord(f, 3, record, 8));
    // The steps build on each other: 24 - 8 = 16, then 16 - 4 = 12, then 2 from the start.
    bool seeks = FileSeek(f, -8, kFromEnd) == 16 && FileSeek(f, -4, kFromCurrent) == 12 && FileSeek(f, 2, kFromStart) == 2;
    // 2 - 3 lies before the start; the refusal must leave the place at 2.
    Report("seek-from-each-origin", seeks && FileSeek(f, -3, kFromCurrent) == -1 && FileTell(f) == 2);
    // The place starts at 24, beyond the coming cut, so that telling 16 afterwards shows it was
    // brought back. A cut to 17 must not lengthen the file.
    FileSeek(f, 0, kFromEnd);
    bool cut = FileTruncate(f, 16) && FileSize(f) == 16 && FileTell(f) == 16 && !FileTruncate(f, 17);
    Report("truncate", cut && !FileReadRecord(f, 2, record, 8) && FileReadRecord(f, 0, record, 8));
    // Ranges of one handle that do not overlap are held at once, whichever
    // lock the platform has.
    bool ranges = FileLockRange(f, 0, 8, 0) && FileLockRange(f, 8, 8, 0);
    FileUnlockRange(f, 0, 8);
    FileUnlockRange(f, 8, 8);
    Report("ranges-held-together", ranges && FileLock(f, 0));
    FileUnlock(f);
    FileClose(f);
    bool reader = FileOpen(f, MakeText("records.dat"), kFileRead);
    Report("read-handle-not-cut", reader && !FileTruncate(f, 0) && FileSize(f) == 16 && FileSeek(f, 0, 9) == -1);
    FileClose(f);
    Report("closed-file-has-no-place", FileTell(f) == -1 && FileSize(f) == -1 && FileSeek(f, 0, kFromStart) == -1);
}

void CheckDate() {
    ClockDate d = ClockToday();
    // Only ranges are checked, since the day differs from run to run. 1980 is the first year a DOS
    // date can hold.
    Report("date-in-range", d.year >= 1980 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.weekday < 7);
}

}  // namespace

// The lines stand in the order in which the groups run and report, so a check added, renamed or
// moved needs the same change here.
const char* const kFileChecksPassed =
    "create-writes=1\r\nappend-finds-any-case=1\r\nread-back=1\r\nupdate-writes-at-start=1\r\n"
    "append-makes-absent=1\r\ncreate-empties=1\r\nlong-line-in-parts=1\r\nlines-after-it=1\r\n"
    "kit-lines-cut-at-255=1\r\nrename=1\r\nrenamed-exists=1\r\nrename-onto-existing-fails=1\r\ndelete=1\r\n"
    "delete-absent-fails=1\r\nopen-absent-fails=1\r\nopen-empty-name-fails=1\r\nopen-bad-mode-fails=1\r\n"
    "closed-file-answers=1\r\nread-handle-refuses-writes=1\r\nlock-write-unlock=1\r\nlock-leaves-data-alone=1\r\n"
    "records-written=1\r\nrecord-past-the-end-refused=1\r\nrecord-read-by-index=1\r\nseek-from-each-origin=1\r\n"
    "truncate=1\r\nranges-held-together=1\r\nread-handle-not-cut=1\r\nclosed-file-has-no-place=1\r\n"
    "date-in-range=1\r\n";

// True says only that the result file was made, even if checks failed. 'resultName' must differ
// from the names the checks use.
bool RunFileChecks(const String& resultName) {
    if (!FileOpen(gResult, resultName, kFileCreate)) return false;
    CheckModes();
    CheckLongLines();
    CheckNames();
    CheckLock();
    CheckRecords();
    CheckDate();
    FileClose(gResult);
    return true;
}
