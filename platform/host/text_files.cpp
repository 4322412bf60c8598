// Text files for the kit, with names resolved as a DOS user expects: as
// given, then with backslashes as separators and each component matched
// without regard to case.
#include "platform/files.h"

#include "platform/host/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxOpenFiles = 8;
constexpr int kCtrlZ = 0x1A;

struct OpenFile {
    std::FILE* stream = nullptr;
};

OpenFile gFiles[kMaxOpenFiles];

// Only a regular file is a text file: a device such as /dev/zero never
// ends and a FIFO without a writer would block the open, so the name is
// opened without blocking and checked before anything is read.
std::FILE* OpenRegular(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

bool TextFileOpen(TextFile& file, const String& name) {
    file.slot = -1;
    if (name.length == 0) return false;
    int slot = -1;
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (gFiles[i].stream == nullptr) {
            slot = i;
            break;
        }
    if (slot < 0) return false;
    std::string given(name.chars, name.length);
    if (given.find('\0') != std::string::npos) return false;
    std::FILE* f = OpenRegular(given);
    if (f == nullptr) {
        std::string resolved = HostFindName(given);
        if (!resolved.empty()) f = OpenRegular(resolved);
    }
    if (f == nullptr) return false;
    gFiles[slot].stream = f;
    file.slot = slot;
    return true;
}

namespace {

std::FILE* StreamOf(const TextFile& file) {
    if (file.slot < 0 || file.slot >= kMaxOpenFiles) return nullptr;
    return gFiles[file.slot].stream;
}

}  // namespace

bool TextFileEnd(TextFile& file) {
    std::FILE* f = StreamOf(file);
    if (f == nullptr) return true;
    int c = std::fgetc(f);
    if (c == EOF || c == kCtrlZ) {
        if (c == kCtrlZ) std::ungetc(c, f);
        return true;
    }
    std::ungetc(c, f);
    return false;
}

namespace {

// Takes a line end that comes next (CR LF, LF or a lone CR); true when there
// was one, or when the data ended.
bool TakeLineEnd(std::FILE* f) {
    int c = std::fgetc(f);
    if (c == EOF) return true;
    if (c == kCtrlZ) {
        std::ungetc(c, f);  // the end of the file for every later read
        return true;
    }
    if (c == '\n') return true;
    if (c == '\r') {
        int next = std::fgetc(f);
        if (next != '\n' && next != EOF) std::ungetc(next, f);
        return true;
    }
    std::ungetc(c, f);
    return false;
}

}  // namespace

bool TextFileReadPart(TextFile& file, String& part) {
    TextClear(part);
    std::FILE* f = StreamOf(file);
    if (f == nullptr) return true;
    while (part.length < kTextMax) {
        if (TakeLineEnd(f)) return true;
        TextAppendChar(part, static_cast<char>(std::fgetc(f)));
    }
    return TakeLineEnd(f);
}

void TextFileClose(TextFile& file) {
    std::FILE* f = StreamOf(file);
    if (f != nullptr) {
        std::fclose(f);
        gFiles[file.slot].stream = nullptr;
    }
    file.slot = -1;
}
