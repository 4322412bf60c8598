// Byte files for doors through DOS handles, opened deny-none so that nodes
// share them. A lock is a region lock (INT 21h 5Ch) of a range or of the
// whole file;
// where DOS has no file sharing loaded (5Ch unknown, as without SHARE), it
// is a lock file beside the data file, made with create-new (5Bh), which
// other nodes see on a multitasker or a network drive alike.
#include "platform/console.h"
#include "platform/files.h"

#include "platform/dos/dos_call.h"

namespace {

// DOS itself gives a program few handles (FILES=8 leaves it three).
constexpr int kMaxOpenFiles = 4;
constexpr int kNameMax = 79;  // a DOS path with its drive and file name
constexpr std::uint8_t kDenyNone = 0x40;
constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kFileNotFound = 2;
constexpr int kLockNapMs = 55;  // one timer tick

struct Name {
    char chars[kNameMax + 5] = {};  // room for a ".LCK" put in place of the extension
};

struct OpenFile {
    bool open = false;
    std::uint8_t mode = kFileRead;
    std::uint16_t handle = 0;
    bool lockFile = false;   // the lock held is the lock file
    std::uint8_t lockFileUses = 0;  // ranges and the whole file it stands for
    // Cut while open: DOSBox may still read the old bytes past the new end
    // through this handle, so its reads stop at the end.
    bool cut = false;
    std::uint16_t lockHandle = 0;
    Name name;
};

OpenFile gFiles[kMaxOpenFiles];

OpenFile* FileOf(const ByteFile& file) {
    if (file.slot < 0 || file.slot >= kMaxOpenFiles || !gFiles[file.slot].open) return nullptr;
    return &gFiles[file.slot];
}

std::uint16_t Near(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The text as a DOS name ending in NUL; false when it cannot be one.
bool ToName(const String& text, Name& name) {
    if (text.length == 0 || text.length > kNameMax) return false;
    for (int i = 0; i < text.length; ++i) {
        if (text.chars[i] == '\0') return false;
        name.chars[i] = text.chars[i];
    }
    name.chars[text.length] = '\0';
    return true;
}

bool Failed(const DosRegs& r) { return (r.flags & kCarryFlag) != 0; }

// One call site for every service here, so each costs only its arguments.
[[gnu::noinline]] DosRegs Call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx,
                               std::uint16_t si = 0, std::uint16_t di = 0) {
    DosRegs r;
    r.vector = 0x21;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = si;
    r.di = di;
    DosCall(&r);
    return r;
}

DosRegs OpenHandle(const Name& name, std::uint8_t access) {
    return Call(static_cast<std::uint16_t>(0x3D00 | kDenyNone | access), 0, 0, Near(name.chars));
}

// A new file that must not exist yet (create-new); its handle, or carry.
DosRegs CreateNew(const Name& name) { return Call(0x5B00, 0, 0, Near(name.chars)); }

// The handle of the file opened as 'mode' asks; carry set when it failed.
DosRegs OpenAs(const Name& name, std::uint8_t mode) {
    if (mode == kFileRead) return OpenHandle(name, 0);
    if (mode == kFileCreate) {
        DosRegs made = Call(0x3C00, 0, 0, Near(name.chars));
        if (Failed(made)) return made;
        Call(0x3E00, made.ax, 0, 0);  // reopened below to be shared
    }
    std::uint8_t access = mode == kFileUpdate ? 2 : 1;
    DosRegs r = OpenHandle(name, access);
    if (!Failed(r) || r.ax != kFileNotFound) return r;
    // Made only when absent: another node may make it at the same moment,
    // and create-new never empties what that node wrote.
    DosRegs made = CreateNew(name);
    if (!Failed(made)) Call(0x3E00, made.ax, 0, 0);
    return OpenHandle(name, access);
}

// The lock file's name: the data file's with the extension LCK.
Name LockName(const Name& name) {
    Name lock = name;
    int end = 0;
    while (lock.chars[end] != '\0') ++end;
    int dot = end;
    for (int i = end - 1; i >= 0 && lock.chars[i] != '\\' && lock.chars[i] != ':' && lock.chars[i] != '/'; --i)
        if (lock.chars[i] == '.') {
            dot = i;
            break;
        }
    const char kExtension[] = ".LCK";
    for (int i = 0; i < 5; ++i) lock.chars[dot + i] = kExtension[i];
    return lock;
}

std::uint16_t High(std::int32_t n) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(n) >> 16); }
std::uint16_t Low(std::int32_t n) { return static_cast<std::uint16_t>(n); }

// The whole file as a region: every byte a DOS file can have.
constexpr std::int32_t kWholeLength = 0x7FFFFFFF;

// A region lock (5Ch) of 'length' bytes from 'offset': AL 0 locks, 1 unlocks.
DosRegs Region(const OpenFile& f, std::uint16_t ax, std::int32_t offset, std::int32_t length) {
    return Call(ax, f.handle, High(offset), Low(offset), High(length), Low(length));
}

// One try at the lock: 1 taken, 0 held by another node, -1 not to be had.
// Without file sharing the lock file stands for every range of the file, so
// this program's ranges share the one it holds.
int TryLock(OpenFile& f, std::int32_t offset, std::int32_t length) {
    if (f.lockFile) {
        ++f.lockFileUses;
        return 1;
    }
    DosRegs r = Region(f, 0x5C00, offset, length);
    if (!Failed(r)) return 1;
    if (r.ax != kInvalidFunction) return r.ax == 0x21 || r.ax == 0x20 || r.ax == 5 ? 0 : -1;
    Name lock = LockName(f.name);
    DosRegs made = CreateNew(lock);
    if (Failed(made)) return made.ax == 0x50 || made.ax == 5 ? 0 : -1;
    f.lockFile = true;
    f.lockFileUses = 1;
    f.lockHandle = made.ax;
    return 1;
}

void Unlock(OpenFile& f, std::int32_t offset, std::int32_t length) {
    if (!f.lockFile) {
        Region(f, 0x5C01, offset, length);
        return;
    }
    if (--f.lockFileUses > 0) return;
    Call(0x3E00, f.lockHandle, 0, 0);
    Name lock = LockName(f.name);
    Call(0x4100, 0, 0, Near(lock.chars));
    f.lockFile = false;
}

bool LockWaiting(ByteFile& file, std::int32_t offset, std::int32_t length, int waitMs) {
    OpenFile* f = FileOf(file);
    if (f == nullptr) return false;
    for (int waited = 0;; waited += kLockNapMs) {
        int got = TryLock(*f, offset, length);
        if (got != 0) return got == 1;
        if (waited >= waitMs) return false;
        Pause(kLockNapMs);
    }
}

// Moves the handle's place (4200h + origin); DX:AX the new place.
DosRegs Move(const OpenFile& f, std::int32_t offset, std::uint8_t origin) {
    return Call(static_cast<std::uint16_t>(0x4200 | origin), f.handle, High(offset), Low(offset));
}

std::int32_t Place(const DosRegs& r) {
    return Failed(r) ? -1 : static_cast<std::int32_t>((static_cast<std::uint32_t>(r.dx) << 16) | r.ax);
}

}  // namespace

bool FileOpen(ByteFile& file, const String& name, std::uint8_t mode) {
    file.slot = -1;
    if (mode > kFileUpdate) return false;
    int slot = -1;
    for (int i = 0; i < kMaxOpenFiles && slot < 0; ++i)
        if (!gFiles[i].open) slot = i;
    OpenFile& f = gFiles[slot < 0 ? 0 : slot];
    if (slot < 0 || !ToName(name, f.name)) return false;
    DosRegs r = OpenAs(f.name, mode);
    if (Failed(r)) return false;
    f.open = true;
    f.mode = mode;
    f.handle = r.ax;
    f.lockFile = false;
    file.slot = slot;
    return true;
}

int FileRead(ByteFile& file, char* bytes, int count) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || count < 0) return -1;
    if (f->cut) {
        std::int32_t here = Place(Move(*f, 0, kFromCurrent));
        std::int32_t left = Place(Move(*f, 0, kFromEnd)) - here;
        if (here < 0 || left < 0 || Place(Move(*f, here, kFromStart)) < 0) return -1;
        if (count > left) count = static_cast<int>(left);
    }
    DosRegs r = Call(0x3F00, f->handle, static_cast<std::uint16_t>(count), Near(bytes));
    return Failed(r) ? -1 : r.ax;
}

bool FileWrite(ByteFile& file, const char* bytes, int count) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || count < 0 || f->mode == kFileRead) return false;
    if (count == 0) return true;  // a write of nothing would cut the file here
    if (f->mode == kFileAppend) Call(0x4202, f->handle, 0, 0);
    DosRegs r = Call(0x4000, f->handle, static_cast<std::uint16_t>(count), Near(bytes));
    return !Failed(r) && r.ax == count;
}

void FileClose(ByteFile& file) {
    OpenFile* f = FileOf(file);
    if (f != nullptr) {
        if (f->lockFile) {
            f->lockFileUses = 1;
            Unlock(*f, 0, kWholeLength);
        }
        Call(0x3E00, f->handle, 0, 0);
        f->open = false;
    }
    file.slot = -1;
}

bool FileLock(ByteFile& file, int waitMs) { return LockWaiting(file, 0, kWholeLength, waitMs); }

void FileUnlock(ByteFile& file) { FileUnlockRange(file, 0, kWholeLength); }

bool FileLockRange(ByteFile& file, std::int32_t offset, std::int32_t length, int waitMs) {
    return offset >= 0 && length > 0 && LockWaiting(file, offset, length, waitMs);
}

void FileUnlockRange(ByteFile& file, std::int32_t offset, std::int32_t length) {
    OpenFile* f = FileOf(file);
    if (f != nullptr && offset >= 0 && length > 0) Unlock(*f, offset, length);
}

std::int32_t FileSeek(ByteFile& file, std::int32_t offset, std::uint8_t origin) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || origin > kFromEnd) return -1;
    // DOS would move before the start; the place is checked first.
    std::int32_t here = Place(Move(*f, 0, kFromCurrent));
    std::int32_t base = origin == kFromStart ? 0 : origin == kFromCurrent ? here : Place(Move(*f, 0, kFromEnd));
    if (here < 0 || base < 0 || (offset < 0 && base + offset < 0) || (offset > 0 && base > kWholeLength - offset)) {
        Move(*f, here, kFromStart);
        return -1;
    }
    return Place(Move(*f, base + offset, kFromStart));
}

std::int32_t FileTell(ByteFile& file) { return FileSeek(file, 0, kFromCurrent); }

std::int32_t FileSize(ByteFile& file) {
    OpenFile* f = FileOf(file);
    if (f == nullptr) return -1;
    std::int32_t here = Place(Move(*f, 0, kFromCurrent));
    std::int32_t size = Place(Move(*f, 0, kFromEnd));
    Move(*f, here, kFromStart);
    return here < 0 ? -1 : size;
}

bool FileTruncate(ByteFile& file, std::int32_t size) {
    OpenFile* f = FileOf(file);
    if (f == nullptr || f->mode == kFileRead || size < 0) return false;
    std::int32_t here = Place(Move(*f, 0, kFromCurrent));
    std::int32_t length = Place(Move(*f, 0, kFromEnd));
    // A write of nothing sets the file's end at the handle's place.
    bool cut = here >= 0 && size <= length && Place(Move(*f, size, kFromStart)) == size &&
               !Failed(Call(0x4000, f->handle, 0, 0));
    f->cut = f->cut || cut;
    Move(*f, cut && here > size ? size : here, kFromStart);
    return cut;
}

bool FileExists(const String& name) {
    Name n;
    return ToName(name, n) && !Failed(Call(0x4300, 0, 0, Near(n.chars)));
}

bool FileDelete(const String& name) {
    Name n;
    return ToName(name, n) && !Failed(Call(0x4100, 0, 0, Near(n.chars)));
}

bool FileRename(const String& from, const String& to) {
    Name source;
    Name target;
    if (!ToName(from, source) || !ToName(to, target)) return false;
    return !Failed(Call(0x5600, 0, 0, Near(source.chars), 0, Near(target.chars)));
}
