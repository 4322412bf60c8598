// The kit core is written as for a bare PC: only a few standard headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

TEST(KitCore, IncludesOnlyTheAllowedStandardHeaders) {
    const std::set<std::string> allowed = {"cstdint", "cstddef", "climits", "limits",
                                           "type_traits", "new", "atomic", "initializer_list"};
    const std::regex include(R"(^\s*#\s*include\s*<([^>]+)>)");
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
                std::smatch m;
                if (std::regex_search(line, m, include)) {
                    EXPECT_TRUE(allowed.count(m[1].str()) == 1) << e.path() << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
