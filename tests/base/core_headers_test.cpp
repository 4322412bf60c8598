// The kit core is written as for a bare PC: only a few standard headers, only
// the platform's interface, and modules that call one another in one
// direction; the platform's modules too stand in layers, and its folders
// include and call one another in one direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

using Graph = std::map<std::string, std::set<std::string>>;

// Every circle in 'uses' (what each node uses), as the path around it.
std::vector<std::string> CirclesIn(Graph uses) {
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

// Every circle of includes among the modules of 'files'.
std::vector<std::string> Circles(const std::vector<CoreFile>& files) {
    Graph uses;
    for (const CoreFile& f : files) {
        std::set<std::string>& edges = uses[ModuleOf(f.path)];
        for (const std::string& h : f.quoted)
            if (ModuleOf(h) != ModuleOf(f.path) && kChatRecursion.count({ModuleOf(f.path), ModuleOf(h)}) == 0)
                edges.insert(ModuleOf(h));
    }
    return CirclesIn(uses);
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

// The folder a file belongs to; the platform's subfolders count as folders
// of their own.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find('/');
    if (slash == std::string::npos) return "";
    if (path.compare(0, slash, "platform") != 0) return path.substr(0, slash);
    size_t next = path.find('/', slash + 1);
    return next == std::string::npos ? "platform" : path.substr(0, next);
}

// The folders each folder's files may include besides its own. The
// platform's interface and shared part (platform/) sit on top of the host,
// the emulated PC runs on the host, and the board wires both; the DOS build
// stands beside them.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"app", {"doorkit"}},
    {"doorkit", {"base", "config", "door", "platform"}},
    {"door", {"base", "comm", "config", "platform", "terminal"}},
    {"config", {"base", "door", "platform"}},
    {"terminal", {"base", "platform"}},
    {"comm", {"base", "door", "platform"}},
    {"base", {}},
    {"platform", {"base"}},
    {"platform/host", {"base", "platform"}},
    {"platform/pc", {"base", "platform", "platform/host"}},
    {"platform/board", {"base", "platform", "platform/host", "platform/pc"}},
    {"platform/dos", {"base", "comm", "platform"}},
};

// What of the folders of 'files' includes a folder it may not.
std::vector<std::string> WrongIncludes(const std::vector<CoreFile>& files) {
    std::vector<std::string> wrong;
    for (const CoreFile& f : files) {
        std::string from = FolderOf(f.path);
        auto allowed = kMayInclude.find(from);
        for (const std::string& h : f.quoted) {
            std::string to = FolderOf(h);
            if (to == from || (allowed != kMayInclude.end() && allowed->second.count(to) > 0)) continue;
            wrong.push_back(f.path + " includes " + h);
        }
    }
    return wrong;
}

std::vector<CoreFile> AllSourceFiles() {
    std::vector<const char*> folders(std::begin(kCoreFolders), std::end(kCoreFolders));
    folders.push_back("platform");
    return SourceFiles(folders);
}

TEST(Layers, EachFolderIncludesOnlyTheFoldersBelowIt) {
    std::vector<CoreFile> files = AllSourceFiles();
    EXPECT_GT(files.size(), 100u);
    for (const std::string& w : WrongIncludes(files)) ADD_FAILURE() << w;
}

TEST(Layers, AnIncludeTheWrongWayIsFound) {
    const std::vector<CoreFile> planted = {
        {"platform/host/idle.cpp", {}, {"platform/host/idle.h", "platform/pc/bus.h"}},
        {"platform/pc/bus.cpp", {}, {"platform/host/idle.h", "platform/board/board.h"}},
        {"terminal/ansi_parser.cpp", {}, {"door/door.h"}},
        {"platform/board/program.cpp", {}, {"platform/pc/bus.h", "platform/host/idle.h"}},
    };
    const std::vector<std::string> expected = {
        "platform/host/idle.cpp includes platform/pc/bus.h",
        "platform/pc/bus.cpp includes platform/board/board.h",
        "terminal/ansi_parser.cpp includes door/door.h",
    };
    EXPECT_EQ(WrongIncludes(planted), expected);
}

// The symbols of the kit's object files, read with nm: where each is
// defined and which files use it, files named as the source tree does.
struct Symbols {
    std::map<std::string, std::string> definedIn;
    std::map<std::string, std::set<std::string>> usedBy;
};

std::string SourceOfObject(const std::string& object) {
    const std::string marker = ".dir/";
    size_t at = object.find(marker);
    std::string path = at == std::string::npos ? object : object.substr(at + marker.size());
    size_t dot = path.find(".cpp");
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// The name of a global definition (code, data, read-only data) in a line
// "name type value [size]"; weak ones are a header's inline code, which the
// include table covers.
bool DefinedName(const std::string& line, std::string* name) {
    size_t end = line.size();
    for (int fields = 0; fields < 3; ++fields) {
        size_t space = line.rfind(' ', end - 1);
        if (space == std::string::npos || space == 0) return false;
        // The type is a lone letter between two spaces.
        if (fields > 0 && end - space == 2 && std::strchr("TDBR", line[space + 1]) != nullptr) {
            *name = line.substr(0, space);
            return true;
        }
        end = space;
    }
    return false;
}

Symbols ReadSymbols() {
    Symbols symbols;
    std::ifstream list(DOORKIT_OBJECTS);
    std::string object;
    while (std::getline(list, object)) {
        if (object.empty()) continue;
        std::string file = SourceOfObject(object);
        FILE* nm = popen(("nm -P -C '" + object + "'").c_str(), "r");
        if (nm == nullptr) continue;
        char line[4096];
        while (std::fgets(line, sizeof line, nm) != nullptr) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
            if (l.size() > 2 && l.compare(l.size() - 2, 2, " U") == 0) {
                symbols.usedBy[l.substr(0, l.size() - 2)].insert(file);
                continue;
            }
            std::string name;
            if (DefinedName(l, &name)) symbols.definedIn[name] = file;
        }
        pclose(nm);
    }
    return symbols;
}

// The platform's interface: every name its headers (those directly in
// platform/) declare. Any folder may call it, whichever folder realises it.
std::set<std::string> InterfaceNames() {
    std::set<std::string> names;
    const std::filesystem::path root(DOORKIT_SOURCE_DIR);
    const std::regex word(R"([A-Za-z_][A-Za-z0-9_]*)");
    for (const auto& e : std::filesystem::directory_iterator(root / "platform")) {
        if (!e.is_regular_file() || e.path().extension() != ".h") continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::string code = line.substr(0, line.find("//"));
            for (std::sregex_iterator it(code.begin(), code.end(), word), end; it != end; ++it) names.insert(it->str());
        }
    }
    return names;
}

// "Ns::Name(int, char)" -> "Name".
std::string BaseName(const std::string& symbol) {
    std::string name = symbol.substr(0, symbol.find('('));
    size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// The folders whose code a folder may call besides its own and the
// platform's interface: the direction the include table gives them.
const std::map<std::string, std::set<std::string>> kMayCall = {
    {"platform/pc", {"platform/host"}},
    {"platform/board", {"platform/host", "platform/pc"}},
};

// A symbol defined in one folder and used in another, against the
// direction allowed, wherever the platform's folders take part.
std::vector<std::string> WrongCalls(const Symbols& symbols, const std::set<std::string>& interface) {
    std::vector<std::string> wrong;
    for (const auto& [symbol, users] : symbols.usedBy) {
        auto def = symbols.definedIn.find(symbol);
        if (def == symbols.definedIn.end() || interface.count(BaseName(symbol)) > 0) continue;
        std::string to = FolderOf(def->second);
        for (const std::string& user : users) {
            std::string from = FolderOf(user);
            if (from == to || (from.rfind("platform", 0) != 0 && to.rfind("platform", 0) != 0)) continue;
            auto allowed = kMayCall.find(from);
            if (allowed != kMayCall.end() && allowed->second.count(to) > 0) continue;
            wrong.push_back(user + " calls " + BaseName(symbol) + " of " + def->second);
        }
    }
    return wrong;
}

// Which file calls which, by the symbols they share.
Graph CallGraph(const Symbols& symbols) {
    Graph calls;
    for (const auto& [symbol, users] : symbols.usedBy) {
        auto def = symbols.definedIn.find(symbol);
        if (def == symbols.definedIn.end()) continue;
        for (const std::string& user : users)
            if (user != def->second && kChatRecursion.count({user, def->second}) == 0) calls[user].insert(def->second);
    }
    for (const auto& [symbol, file] : symbols.definedIn) calls[file];
    return calls;
}

TEST(Layers, CallsBetweenFoldersGoTheWayTheIncludesDo) {
    Symbols symbols = ReadSymbols();
    EXPECT_GT(symbols.definedIn.size(), 100u);
    for (const std::string& w : WrongCalls(symbols, InterfaceNames())) ADD_FAILURE() << w;
}

TEST(Layers, ACallTheWrongWayIsFound) {
    Symbols planted;
    planted.definedIn = {{"BusWake()", "platform/pc/door_looks"},
                         {"HostIdleWake()", "platform/host/idle"},
                         {"PortIn(unsigned short)", "platform/pc/io_ports"},
                         {"BoardFromSettings()", "platform/board/board"}};
    planted.usedBy = {{"BusWake()", {"platform/host/endpoint_stream", "platform/board/program"}},
                      {"HostIdleWake()", {"platform/pc/door_looks"}},
                      {"PortIn(unsigned short)", {"comm/uart_driver"}},
                      {"BoardFromSettings()", {"platform/pc/bus"}}};
    const std::vector<std::string> expected = {
        "platform/pc/bus calls BoardFromSettings of platform/board/board",
        "platform/host/endpoint_stream calls BusWake of platform/pc/door_looks",
    };
    EXPECT_EQ(WrongCalls(planted, {"PortIn"}), expected);
}

TEST(Layers, FilesCallOneAnotherWithoutCircles) {
    for (const std::string& c : CirclesIn(CallGraph(ReadSymbols()))) ADD_FAILURE() << c;
}

}  // namespace
