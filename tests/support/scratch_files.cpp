#include "support/scratch_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>


std::string MakeScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/doorkit-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    return made != nullptr ? std::string(made) : std::string();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScopedScratchDir::ScopedScratchDir() {
    previous = std::filesystem::current_path().string();
    path = MakeScratchDir();
    std::filesystem::current_path(path);
}

ScopedScratchDir::~ScopedScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(path, ec);
}
