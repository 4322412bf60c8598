// Byte files for doors, on descriptors, with names found as a DOS user
// expects and whole-file locks (fcntl) that other nodes see.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>

#include "platform/host/dos_names.h"

namespace {

constexpr int kMaxOpenFiles = 8;
// A lock held by another node is tried again after a nap that grows to this.
constexpr int kLockNapMaxMs = 20;

struct OpenFile {
    // A negative descriptor marks the slot as free: FileOpen looks for one, and FileOf refuses a
    // handle that points to one.
    int fd = -1;
    std::uint8_t mode = kFileRead;
};

OpenFile gFiles[kMaxOpenFiles];

// Every call on an open file goes through here, so a handle that was never opened, is already
// closed or is out of range yields null instead of a stray descriptor.
OpenFile* FileOf(const ByteFile& file) {
    if (file.slot < 0 || file.slot >= kMaxOpenFiles || gFiles[file.slot].fd < 0) return nullptr;
    return &gFiles[file.slot];
}

// The name is counted, but the system calls take a C string: with a NUL inside, "A\0B" would reach
// the file "A".
bool Usable(const String& name) {
    if (name.length == 0) return false;
    for (int i = 0; i < name.length; ++i)
        if (name.chars[i] == '\0') return false;
    return true;
}

// lstat looks at the name itself, so a symbolic link counts as present even when its target is
// gone.
bool Present(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The path of an existing file the name gives; empty when none.
std::string Existing(const String& name) {
    if (!Usable(name)) return std::string();
    std::string given(name.chars, name.length);
    return Present(given) ? given : HostFindName(given);
}

// The path a file of that name is made at.
std::string ToMake(const String& name) {
    if (!Usable(name)) return std::string();
    std::string given(name.chars, name.length);
    return Present(given) ? given : HostNewName(given);
}

// Only kFileCreate empties an existing file; append and update keep its contents and make the file
// when there is none.
int OpenFlags(std::uint8_t mode) {
    switch (mode) {
        case kFileCreate: return O_WRONLY | O_CREAT | O_TRUNC;
        case kFileAppend: return O_WRONLY | O_CREAT | O_APPEND;
        case kFileUpdate: return O_RDWR | O_CREAT;
        default: return O_RDONLY;
    }
}

// Only a regular file: a FIFO would block the open and a device never ends,
// so the name is opened without blocking and checked before it is used.
int OpenRegular(const std::string& path, std::uint8_t mode) {
    int fd = open(path.c_str(), OpenFlags(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Known to be regular by now, so the descriptor goes back to ordinary blocking reads and
    // writes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A length of 0 is the whole file, however it grows.
bool TryLock(int fd, short type, off_t start = 0, off_t length = 0) {
    // F_SETLK answers at once instead of waiting, which lets LockWaiting bound the wait itself.
    // These locks belong to the process: two slots on one file do not shut each other out, and
    // closing either descriptor drops the locks held through both.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

void Nap(long microseconds) {
    timespec ts{microseconds / 1000000, (microseconds % 1000000) * 1000L};
    // An interrupted nanosleep writes the time left back into ts, so a signal does not cut the nap
    // short.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool FileOpen(ByteFile& file, const String& name, std::uint8_t mode) {
    // Cleared first, so every failure below leaves the handle closed.
    file.slot = -1;
    if (mode > kFileUpdate) return false;
    int slot = -1;
    for (int i = 0; i < kMaxOpenFiles && slot < 0; ++i)
        if (gFiles[i].fd < 0) slot = i;
    if (slot < 0) return false;
    // Reading needs a file that exists; the other modes may make one.
    std::string path = mode == kFileRead ? Existing(name) : ToMake(name);
    if (path.empty()) return false;
    int fd = OpenRegular(path, mode);
    if (fd < 0) return false;
    gFiles[slot] = OpenFile{fd, mode};
    file.slot = slot;
    return true;
}

int FileRead(ByteFile& file, char* bytes, int count) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || count < 0) return -1;
    for (;;) {
        ssize_t n = read(f->fd, bytes, static_cast<std::size_t>(count));
        // 0 means the end of the file, and fewer bytes than asked is no error.
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return -1;
    }
}

bool FileWrite(ByteFile& file, const char* bytes, int count) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || count < 0 || f->mode == kFileRead) return false;
    // write may take only part of the bytes, so the loop goes on with the rest. On a failure, what
    // went out earlier stays in the file.
    while (count > 0) {
        ssize_t n = write(f->fd, bytes, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<int>(n);
    }
    return true;
}

void FileClose(ByteFile& file) {
    OpenFile* f = FileOf(file);
    if (f != nullptr) {
        close(f->fd);
        f->fd = -1;
    }
    // Reset even when nothing was open, so closing twice does no harm.
    file.slot = -1;
}

namespace {

bool LockWaiting(ByteFile& file, off_t start, off_t length, int waitMs) {
    OpenFile* f = FileOf(file);
    if (f == nullptr) return false;
    // fcntl grants a read lock only on a descriptor open for reading and a write lock only on one
    // open for writing, so the type follows the mode.
    short type = f->mode == kFileRead ? F_RDLCK : F_WRLCK;
    // A negative wait counts as 0: one try and no nap. The steady clock keeps the deadline true
    // when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    long nap = 1000;
    for (;;) {
        if (TryLock(f->fd, type, start, length)) return true;
        // EAGAIN and EACCES both mean that another process holds the lock; any other error but an
        // interruption would not pass with waiting.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // The last nap is cut to the time left, so one more try falls at the deadline.
        Nap(left < nap ? static_cast<long>(left) : nap);
        // Naps run 1, 2, 4, 8, 16 and then 20 ms.
        nap = nap * 2 > kLockNapMaxMs * 1000L ? kLockNapMaxMs * 1000L : nap * 2;
    }
}

}  // namespace

bool FileLock(ByteFile& file, int waitMs) { return LockWaiting(file, 0, 0, waitMs); }

void FileUnlock(ByteFile& file) {
    OpenFile* f = FileOf(file);
    if (f != nullptr) TryLock(f->fd, F_UNLCK);
}

bool FileLockRange(ByteFile& file, std::int32_t offset, std::int32_t length, int waitMs) {
    // A length of 0 is refused because fcntl would take it as everything from the offset on.
    return offset >= 0 && length > 0 && LockWaiting(file, offset, length, waitMs);
}

void FileUnlockRange(ByteFile& file, std::int32_t offset, std::int32_t length) {
    OpenFile* f = FileOf(file);
    if (f != nullptr && offset >= 0 && length > 0) TryLock(f->fd, F_UNLCK, offset, length);
}

std::int32_t FileSeek(ByteFile& file, std::int32_t offset, std::uint8_t origin) {
    OpenFile* f = FileOf(file);
    struct stat st;
    if (f == nullptr || origin > kFromEnd || fstat(f->fd, &st) != 0) return -1;
    off_t here = lseek(f->fd, 0, SEEK_CUR);
    // From the end of a 100-byte file, an offset of -10 gives place 90. A place past the end is
    // allowed, but not one before the start or beyond what 32 bits can answer.
    off_t base = origin == kFromStart ? 0 : origin == kFromCurrent ? here : st.st_size;
    off_t place = base + offset;
    if (here < 0 || place < 0 || place > INT32_MAX) return -1;
    return static_cast<std::int32_t>(lseek(f->fd, place, SEEK_SET));
}

std::int32_t FileTell(ByteFile& file) { return FileSeek(file, 0, kFromCurrent); }

// Answers -1 for a file too large for the 32-bit result, as for a handle that is not open.
std::int32_t FileSize(ByteFile& file) {
    OpenFile* f = FileOf(file);
    struct stat st;
    if (f == nullptr || fstat(f->fd, &st) != 0 || st.st_size > INT32_MAX) return -1;
    return static_cast<std::int32_t>(st.st_size);
}

bool FileTruncate(ByteFile& file, std::int32_t size) {
    OpenFile* f = FileOf(file);
    std::int32_t length = FileSize(file);
    // Only shrinks. When FileSize fails, its -1 is below any valid size, so this test refuses that
    // case too.
    if (f == nullptr || f->mode == kFileRead || size < 0 || size > length) return false;
    if (ftruncate(f->fd, size) != 0) return false;
    // A position left beyond the new end would make the next write in update mode leave a gap of
    // zeros.
    if (lseek(f->fd, 0, SEEK_CUR) > size) lseek(f->fd, size, SEEK_SET);
    return true;
}

bool FileExists(const String& name) { return !Existing(name).empty(); }

bool FileDelete(const String& name) {
    std::string path = Existing(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool FileRename(const String& from, const String& to) {
    std::string source = Existing(from);
    // rename would silently replace an existing target, so a name already taken is refused.
    if (source.empty() || !Existing(to).empty()) return false;
    std::string target = ToMake(to);
    return !target.empty() && rename(source.c_str(), target.c_str()) == 0;
}
