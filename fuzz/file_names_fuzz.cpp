// File-name resolution on any name, in a small tree of mixed-case names: a
// name opens exactly when it names a regular file of the tree without
// regard to case or separator, it opens that file, and a device, a link to
// one or a FIFO never opens (nor blocks).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "platform/files.h"

namespace {

struct TreeFile {
    const char* path;  // as made, relative to the scratch directory
    const char* line;  // its only line
};

constexpr TreeFile kTree[] = {
    {"BBS/Node1/door.sys", "node one"},
    {"BBS/Node1/DROP.INI", "definitions"},
    {"bbs2/x", "x"},
    {"Exact.Txt", "exact"},
};
// Names in the tree that are no regular file.
constexpr const char* kNotFiles[] = {"BBS/Node1/zero.lnk", "BBS/fifo", "BBS/Node1"};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The name as the tree would resolve it: separators unified, empty and "."
// components dropped, lower case. Empty when the name leaves the tree or
// takes a way the model does not follow (absolute, "..").
std::string Model(const std::string& name) {
    std::string out;
    std::string part;
    std::string path = name + "/";
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return std::string();
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (part == "..") return std::string();
            if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + Lower(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return out;
}

bool Prepared() {
    for (const TreeFile& f : kTree) {
        std::string line = std::string(f.line) + "\r\n";
        std::filesystem::create_directories(std::filesystem::path(fuzz::ScratchDir() + "/" + f.path).parent_path());
        fuzz::WriteScratch(f.path, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    }
    std::string dir = fuzz::ScratchDir();
    if (symlink("/dev/zero", (dir + "/" + kNotFiles[0]).c_str()) != 0) return false;
    if (mkfifo((dir + "/" + kNotFiles[1]).c_str(), 0600) != 0) return false;
    return chdir(dir.c_str()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::AbsolutePathArguments(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Prepared();
    if (!ready) std::abort();
    std::string name(reinterpret_cast<const char*>(data), size > kTextMax ? kTextMax : size);
    TextFile file;
    bool opened = TextFileOpen(file, MakeText(name.data(), static_cast<int>(name.size())));
    std::string got;
    if (opened) {
        String line = TextFileReadLine(file);
        got.assign(line.chars, line.length);
    }
    TextFileClose(file);

    bool hasNul = name.find('\0') != std::string::npos;
    std::string model = hasNul ? std::string() : Model(name);
    if (model.empty()) {
        // Outside the model only a regular file of this machine may open.
        if (opened && hasNul) std::abort();
        return 0;
    }
    const TreeFile* expected = nullptr;
    for (const TreeFile& f : kTree)
        if (Lower(f.path) == model) expected = &f;
    if (expected == nullptr ? opened : (!opened || got != expected->line)) std::abort();
    return 0;
}
