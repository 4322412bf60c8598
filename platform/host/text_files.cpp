// Text files for the kit, with names resolved as a DOS user expects: as
// given, then with backslashes as separators and each component matched
// without regard to case.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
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

// Finds 'name' in 'dir' without regard to case; empty when absent.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::string();
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            if (found == name) break;  // an exact match wins over a case variant
        }
    }
    closedir(d);
    return found;
}

std::string ResolveName(const std::string& given) {
    std::string path = given;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string resolved;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            resolved += resolved.empty() || resolved.back() == '/' ? ".." : "/..";
            continue;
        }
        std::string match = MatchComponent(resolved, part);
        if (match.empty()) return std::string();
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += match;
    }
    return resolved;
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
        std::string resolved = ResolveName(given);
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

String TextFileReadLine(TextFile& file) {
    String line;
    std::FILE* f = StreamOf(file);
    if (f == nullptr) return line;
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == kCtrlZ) {
            std::ungetc(c, f);  // the end of the file for every later read
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            int next = std::fgetc(f);
            if (next != '\n' && next != EOF) std::ungetc(next, f);
            break;
        }
        TextAppendChar(line, static_cast<char>(c));
    }
    return line;
}

void TextFileClose(TextFile& file) {
    std::FILE* f = StreamOf(file);
    if (f != nullptr) {
        std::fclose(f);
        gFiles[file.slot].stream = nullptr;
    }
    file.slot = -1;
}
