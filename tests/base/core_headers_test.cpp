// The kit core is written as for a bare PC: only a few standard headers, only
// the platform's interface, and modules that call one another in one
// direction; the platform's modules too stand in layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kCoreFolders[] = {"app", "doorkit", "door", "config", "terminal", "comm", "base"};

// The header of an include line of the given kind ('<' or '"'), or empty for
// any other line.
std::string Include(const std::string& line, char open) {
    const char close = open == '<' ? '>' : '"';
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != open) return "";
    size_t end = line.find(close, i + 1);
    return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

struct CoreFile {
    std::string path;  // relative to the source tree, as an include names it
    std::vector<std::string> angle;
    std::vector<std::string> quoted;
};

template <typename Folders>
std::vector<CoreFile> SourceFiles(const Folders& folders) {
    std::vector<CoreFile> files;
    const std::filesystem::path root(DOORKIT_SOURCE_DIR);
    for (const char* folder : folders) {
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (!e.is_regular_file()) continue;
            CoreFile file{std::filesystem::relative(e.path(), root).generic_string(), {}, {}};
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                if (std::string h = Include(line, '<'); !h.empty()) file.angle.push_back(h);
                if (std::string h = Include(line, '"'); !h.empty()) file.quoted.push_back(h);
            }
            files.push_back(file);
        }
    }
    return files;
}

std::vector<CoreFile> CoreFiles() { return SourceFiles(kCoreFolders); }

// A module is a header and its source: "door/exits" for door/exits.h and .cpp.
std::string ModuleOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

TEST(KitCore, IncludesOnlyTheAllowedStandardHeaders) {
    const std::set<std::string> allowed = {"cstdint", "cstddef", "climits", "limits",
                                           "type_traits", "new", "atomic", "initializer_list"};
    std::vector<CoreFile> files = CoreFiles();
    EXPECT_FALSE(files.empty());
    for (const CoreFile& f : files)
        for (const std::string& h : f.angle) EXPECT_EQ(allowed.count(h), 1u) << f.path << ": <" << h << ">";
}

TEST(KitCore, ReachesThePlatformOnlyThroughItsInterface) {
    for (const CoreFile& f : CoreFiles())
        for (const std::string& h : f.quoted)
            for (const char* below : {"platform/host/", "platform/pc/"})
                EXPECT_NE(h.rfind(below, 0), 0u) << f.path << ": \"" << h << "\"";
}

// The one recursion the door is built on: a chat is opened by a sysop key
// that key input serves, and reads its own keys through key input again
// (where the sysop keys keep working). These edges close no other circle.
const std::set<std::pair<std::string, std::string>> kChatRecursion = {
    {"door/line_chat", "door/key_input"},
    {"door/split_chat", "door/key_input"},
};

// Every circle of includes among the modules of 'files', as the path
// around it.
std::vector<std::string> Circles(const std::vector<CoreFile>& files) {
    std::map<std::string, std::set<std::string>> uses;
    for (const CoreFile& f : files) {
        std::set<std::string>& edges = uses[ModuleOf(f.path)];
        for (const std::string& h : f.quoted)
            if (ModuleOf(h) != ModuleOf(f.path) && kChatRecursion.count({ModuleOf(f.path), ModuleOf(h)}) == 0)
                edges.insert(ModuleOf(h));
    }
    // Depth-first walk; a module met again while it is still on the path
    // closes a circle, which is reported as the path around it.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> circles;
    auto visit = [&](auto&& self, const std::string& m) -> void {
        state[m] = 1;
        path.push_back(m);
        for (const std::string& next : uses[m]) {
            if (uses.count(next) == 0) continue;  // outside the files looked at
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) circle += *it + " -> ";
                circles.push_back(circle + next);
            } else if (state[next] == 0) {
                self(self, next);
            }
        }
        path.pop_back();
        state[m] = 2;
    };
    std::vector<std::string> modules;
    for (const auto& [m, edges] : uses) modules.push_back(m);
    for (const std::string& m : modules)
        if (state[m] == 0) visit(visit, m);
    return circles;
}

TEST(KitCore, ModulesIncludeOneAnotherWithoutCircles) {
    for (const std::string& c : Circles(CoreFiles())) ADD_FAILURE() << c;
}

// The platform's folders (the shared part, the host, the emulated PC, the
// DOS build) as one tree: no circle within a folder nor across them.
TEST(Platform, ModulesIncludeOneAnotherWithoutCircles) {
    constexpr const char* kPlatformFolders[] = {"platform"};
    std::vector<CoreFile> files = SourceFiles(kPlatformFolders);
    EXPECT_GT(files.size(), 40u);
    for (const std::string& c : Circles(files)) ADD_FAILURE() << c;
}

}  // namespace
