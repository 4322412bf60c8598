// A scratch directory of the fuzz run and a file in it holding the input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

inline String KitText(const std::string& s) { return MakeText(s.c_str(), static_cast<int>(s.size() > 255 ? 255 : s.size())); }

// Heap sizes the first input byte chooses among: plenty, short, very short.
constexpr std::size_t kHeapSizes[] = {640 * 1024, 16 * 1024, 2048, 320};

}  // namespace fuzz
