// A scratch directory of the fuzz run and a file in it holding the input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"

namespace fuzz {

// The run's scratch directory, made at the first call and removed with
// everything in it when the program ends.
inline const std::string& ScratchDir() {
    struct Scratch {
        std::string dir;
        bool made = false;
        Scratch() {
            std::string pattern = (std::filesystem::temp_directory_path() / "doorkit-fuzz-XXXXXX").string();
            made = mkdtemp(pattern.data()) != nullptr;
            dir = made ? pattern : std::filesystem::temp_directory_path().string();
        }
        ~Scratch() {
            std::error_code ignored;
            if (made) std::filesystem::remove_all(dir, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.dir;
}

// Writes the bytes to 'name' in the scratch directory and returns its path.
inline std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = ScratchDir() + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// A path as it stands from the folder the run was started in.
inline std::string Absolute(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path p = std::filesystem::absolute(path, ignored);
    return p.empty() ? path : p.string();
}

// For a target that moves into the scratch directory: the corpus folders,
// files and path options of the command line made absolute before it
// moves, and crash files left in the starting folder (not in the scratch
// directory, which goes at the end). Called before libFuzzer reads a
// corpus, and by the seed driver.
inline int AbsolutePathArguments(int* argc, char*** argv) {
    static const char* const kPathOptions[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                               "-merge_control_file=", "-features_dir=", "-data_flow_trace="};
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    args.assign(*argv, *argv + *argc);
    bool prefixed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string& a = args[i];
        if (a.empty()) continue;
        if (a[0] != '-') {
            a = Absolute(a);
            continue;
        }
        if (a.rfind("-seed_inputs=@", 0) == 0) {
            a = "-seed_inputs=@" + Absolute(a.substr(14));
            continue;
        }
        if (a.rfind("-seed_inputs=", 0) == 0) {
            std::string list = a.substr(13), out;
            for (std::size_t at = 0; at <= list.size();) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                if (!out.empty()) out += ',';
                out += Absolute(list.substr(at, comma - at));
                at = comma + 1;
            }
            a = "-seed_inputs=" + out;
            continue;
        }
        for (const char* option : kPathOptions) {
            std::size_t n = std::char_traits<char>::length(option);
            if (a.compare(0, n, option) != 0) continue;
            a = option + Absolute(a.substr(n));
            prefixed = prefixed || a.rfind("-artifact_prefix=", 0) == 0;
        }
    }
    std::error_code ignored;
    if (!prefixed) args.push_back("-artifact_prefix=" + std::filesystem::current_path(ignored).string() + "/");
    pointers.clear();
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}

inline String KitText(const std::string& s) { return MakeText(s.c_str(), static_cast<int>(s.size() > 255 ? 255 : s.size())); }

// Heap sizes the first input byte chooses among: plenty, short, very short.
constexpr std::size_t kHeapSizes[] = {640 * 1024, 16 * 1024, 2048, 320};

}  // namespace fuzz
