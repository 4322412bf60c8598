// The kit core is written as for a bare PC: only a few standard headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// The header of an "#include <...>" line, or empty for any other line.
std::string AngleInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '<') return "";
    size_t end = line.find('>', i);
    return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

TEST(KitCore, IncludesOnlyTheAllowedStandardHeaders) {
    const std::set<std::string> allowed = {"cstdint", "cstddef", "climits", "limits",
                                           "type_traits", "new", "atomic", "initializer_list"};
    int files = 0;
    for (const char* folder : {"app", "door", "config", "terminal", "comm", "base"}) {
        std::filesystem::path dir = std::filesystem::path(DOORKIT_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            ++files;
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                std::string header = AngleInclude(line);
                if (!header.empty()) {
                    EXPECT_TRUE(allowed.count(header) == 1) << e.path() << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
