// Files: text files read line by line (what the kit reads), and byte files
// a door reads, writes and shares between nodes. Names are found as a DOS
// user expects on both builds: "oneliner.dat" and "ONELINER.DAT" are one
// file, and a backslash separates folders. Every failure is an answer.
#pragma once

#include <cstdint>

#include "base/text.h"

// An open text file; 'slot' names the host's handle, -1 when not open.
struct TextFile {
    int slot = -1;
};

// Opens an existing file for reading; false when it cannot be had.
bool TextFileOpen(TextFile& file, const String& name);
// One line without its end: CR LF, LF or a lone CR end it; the first 255
// characters are kept and the rest of a longer line is skipped.
String TextFileReadLine(TextFile& file);
// The next part of a line of any length: at most 255 characters into
// 'part'; true when the line ends with it (its end taken, or no data left).
bool TextFileReadPart(TextFile& file, String& part);
// True when no line is left (the end of the data, or a Ctrl-Z).
bool TextFileEnd(TextFile& file);
void TextFileClose(TextFile& file);

// An open byte file; 'slot' names the host's handle, -1 when not open.
struct ByteFile {
    int slot = -1;
};

enum FileModes : std::uint8_t {
    kFileRead,    // an existing file, read from its start
    kFileCreate,  // a new empty file, an existing one emptied; written
    kFileAppend,  // every write goes to the end; made when absent
    kFileUpdate,  // read and written from its start; made when absent
};

// Opens 'name' as 'mode' says; false when it cannot be had.
bool FileOpen(ByteFile& file, const String& name, std::uint8_t mode);
// Up to 'count' bytes into 'bytes': the number read, 0 at the end, -1 on an
// error or a file not open.
int FileRead(ByteFile& file, char* bytes, int count);
// All 'count' bytes, or false.
bool FileWrite(ByteFile& file, const char* bytes, int count);
inline bool FileWriteText(ByteFile& file, const String& text) { return FileWrite(file, text.chars, text.length); }
void FileClose(ByteFile& file);

// The whole file for this program alone (shared with other readers when it
// was opened to read), waiting at most 'waitMs' for another node to let it
// go; false when it did not. Closing the file lets it go too.
bool FileLock(ByteFile& file, int waitMs);
void FileUnlock(ByteFile& file);

// Where a seek counts from.
enum FileOrigins : std::uint8_t {
    kFromStart,
    kFromCurrent,
    kFromEnd,
};

// Moves the place of the next read or write by 'offset' bytes from 'origin';
// the new place counted from the start, or -1 (before the start, a file not
// open) with the place left as it was. A file opened to append still writes
// at its end.
std::int32_t FileSeek(ByteFile& file, std::int32_t offset, std::uint8_t origin);
// The place of the next read or write from the start, or -1.
std::int32_t FileTell(ByteFile& file);
// The file's length in bytes, or -1; the place stays.
std::int32_t FileSize(ByteFile& file);
// Cuts the file to 'size' bytes (no longer than it is); a place past the
// new end moves to it. False for a file opened to read.
bool FileTruncate(ByteFile& file, std::int32_t size);
// The bytes from 'offset', 'length' of them, for this program alone, as
// FileLock takes the whole file; where DOS has no file sharing the lock
// file takes the whole file instead. Ranges held at once must not overlap.
bool FileLockRange(ByteFile& file, std::int32_t offset, std::int32_t length, int waitMs);
void FileUnlockRange(ByteFile& file, std::int32_t offset, std::int32_t length);
// Record 'index' (from 0) of a file of 'size'-byte records: true when the
// whole record was read, or written. A record is written within the file or
// right at its end (the file grows by one record), never past it, so no
// record ever holds what the host left in a gap. Neither takes a lock; the
// file is opened with kFileUpdate (one opened to append writes at its end).
bool FileReadRecord(ByteFile& file, std::int32_t index, char* bytes, int size);
bool FileWriteRecord(ByteFile& file, std::int32_t index, const char* bytes, int size);

bool FileExists(const String& name);
bool FileDelete(const String& name);
// Gives the file 'from' the name 'to', which must not exist yet.
bool FileRename(const String& from, const String& to);
