// Text files through DOS handles, read through a small buffer per file, with
// the host's line rules: CR LF, LF or a lone CR end a line, a Ctrl-Z ends the
// file, the first 255 characters of a line are kept.
#include "platform/files.h"

#include "platform/dos/dos_call.h"

namespace {

// The kit reads one file at a time and a door seldom more; DOS itself gives
// a program few handles (FILES=8 leaves it three).
constexpr int kMaxOpenFiles = 4;
constexpr int kBufferBytes = 128;
constexpr int kNameMax = 127;  // a DOS path is far shorter
constexpr int kNoByte = -1;
constexpr std::uint8_t kCtrlZ = 0x1A;

struct OpenFile {
    bool open = false;
    std::uint16_t handle = 0;
    std::uint8_t buffer[kBufferBytes];
    int next = 0;    // next byte of the buffer to read
    int filled = 0;  // bytes in the buffer
};

OpenFile gFiles[kMaxOpenFiles];

OpenFile* FileOf(const TextFile& file) {
    if (file.slot < 0 || file.slot >= kMaxOpenFiles || !gFiles[file.slot].open) return nullptr;
    return &gFiles[file.slot];
}

// The next byte without taking it; kNoByte at the end or on a read error.
int Peek(OpenFile& f) {
    if (f.next == f.filled) {
        DosRegs r = DosInterrupt(0x21, 0x3F00, f.handle, kBufferBytes,
                                 static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(f.buffer)));
        f.next = 0;
        f.filled = (r.flags & kCarryFlag) != 0 ? 0 : r.ax;
        if (f.filled == 0) return kNoByte;
    }
    return f.buffer[f.next];
}

int Take(OpenFile& f) {
    int c = Peek(f);
    if (c != kNoByte) ++f.next;
    return c;
}

}  // namespace

bool TextFileOpen(TextFile& file, const String& name) {
    file.slot = -1;
    if (name.length == 0 || name.length > kNameMax) return false;
    char path[kNameMax + 1];
    for (int i = 0; i < name.length; ++i) {
        if (name.chars[i] == '\0') return false;
        path[i] = name.chars[i];
    }
    path[name.length] = '\0';
    int slot = -1;
    for (int i = 0; i < kMaxOpenFiles && slot < 0; ++i)
        if (!gFiles[i].open) slot = i;
    if (slot < 0) return false;
    DosRegs r = DosInterrupt(0x21, 0x3D00, 0, 0, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(path)));
    if ((r.flags & kCarryFlag) != 0) return false;
    OpenFile& f = gFiles[slot];
    f.open = true;
    f.handle = r.ax;
    f.next = 0;
    f.filled = 0;
    file.slot = slot;
    return true;
}

bool TextFileEnd(TextFile& file) {
    OpenFile* f = FileOf(file);
    if (f == nullptr) return true;
    int c = Peek(*f);
    return c == kNoByte || c == kCtrlZ;
}

namespace {

// Takes a line end that comes next (CR LF, LF or a lone CR); true when there
// was one, or when the data ended (a Ctrl-Z stays: the end for every later read).
bool TakeLineEnd(OpenFile& f) {
    int c = Peek(f);
    if (c == kNoByte || c == kCtrlZ) return true;
    if (c != '\n' && c != '\r') return false;
    Take(f);
    if (c == '\r' && Peek(f) == '\n') Take(f);
    return true;
}

}  // namespace

bool TextFileReadPart(TextFile& file, String& part) {
    TextClear(part);
    OpenFile* f = FileOf(file);
    if (f == nullptr) return true;
    while (part.length < kTextMax) {
        if (TakeLineEnd(*f)) return true;
        TextAppendChar(part, static_cast<char>(Take(*f)));
    }
    return TakeLineEnd(*f);
}

void TextFileClose(TextFile& file) {
    OpenFile* f = FileOf(file);
    if (f != nullptr) {
        DosInterrupt(0x21, 0x3E00, f->handle);
        f->open = false;
    }
    file.slot = -1;
}
