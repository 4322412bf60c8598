// Byte files for doors through DOS handles, opened deny-none so that nodes
// share them. The lock is a region lock of the whole file (INT 21h 5Ch);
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

// One try at the lock: 1 taken, 0 held by another node, -1 not to be had.
int TryLock(OpenFile& f) {
    DosRegs r = Call(0x5C00, f.handle, 0, 0, 0x7FFF, 0xFFFF);
    if (!Failed(r)) {
        f.lockFile = false;
        return 1;
    }
    if (r.ax != kInvalidFunction) return r.ax == 0x21 || r.ax == 0x20 || r.ax == 5 ? 0 : -1;
    Name lock = LockName(f.name);
    DosRegs made = CreateNew(lock);
    if (Failed(made)) return made.ax == 0x50 || made.ax == 5 ? 0 : -1;
    f.lockFile = true;
    f.lockHandle = made.ax;
    return 1;
}

void Unlock(OpenFile& f) {
    if (f.lockFile) {
        Call(0x3E00, f.lockHandle, 0, 0);
        Name lock = LockName(f.name);
        Call(0x4100, 0, 0, Near(lock.chars));
        f.lockFile = false;
    } else {
        Call(0x5C01, f.handle, 0, 0, 0x7FFF, 0xFFFF);
    }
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
        if (f->lockFile) Unlock(*f);
        Call(0x3E00, f->handle, 0, 0);
        f->open = false;
    }
    file.slot = -1;
}

bool FileLock(ByteFile& file, int waitMs) {
    OpenFile* f = FileOf(file);
    if (f == nullptr) return false;
    for (int waited = 0;; waited += kLockNapMs) {
        int got = TryLock(*f);
        if (got != 0) return got == 1;
        if (waited >= waitMs) return false;
        Pause(kLockNapMs);
    }
}

void FileUnlock(ByteFile& file) {
    OpenFile* f = FileOf(file);
    if (f != nullptr) Unlock(*f);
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
