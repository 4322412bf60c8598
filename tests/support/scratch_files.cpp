#include "support/scratch_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Every scratch folder of a test run lies in one folder of the run's own,
// named as the temporary directory and as HOME to everything the run
// starts, and removed with all it holds when the run ends: a death test's
// child ends through the door's exit before its test could remove what it
// made, and DOSBox, tmux and the sound libraries keep their own files there.
// The run's mark (this build and the test) goes into the environment of
// everything it starts and into the folder, so that the check at the end of
// the suite can say which test left a process or a folder behind.
class ScratchRoot : public ::testing::Environment {
    void SetUp() override {
        for (const char* name : {"TMPDIR", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
        root_ = MakeScratchDir();
        if (root_.empty()) return;
        std::string mark = std::string(DOORKIT_BUILD_DIR) + "|" + ::testing::GTEST_FLAG(filter);
        setenv("SUITE_TEST_RUN", mark.c_str(), 1);
        std::ofstream(root_ + "/.test-run") << mark << "\n";
        std::filesystem::create_directory(root_ + "/home");
        setenv("TMPDIR", root_.c_str(), 1);
        setenv("HOME", (root_ + "/home").c_str(), 1);
    }
    void TearDown() override {
        if (root_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        for (const Saved& s : saved_) {
            if (s.had) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    std::string root_;
    std::vector<Saved> saved_;
};

::testing::Environment* const gScratchRoot = ::testing::AddGlobalTestEnvironment(new ScratchRoot);

}  // namespace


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

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
