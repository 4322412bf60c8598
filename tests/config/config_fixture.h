// A clean kit for the configuration tests: the world reset, no arguments,
// and a scratch directory as the current one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/control_file.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "door/door_state.h"
#include "platform/host/console_host.h"
#include "platform/host/heap.h"
#include "platform/board/program.h"
#include "support/scratch_files.h"
#include "support/screen_cells.h"
#include "support/world_reset.h"

namespace config_test {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldDir_ = std::filesystem::current_path();
        dir_ = MakeScratchDir();
        std::filesystem::current_path(dir_);
        Fresh();
    }

    // Everything back to program start, and an empty scratch directory: for
    // each row of a table that loads files.
    void Fresh() {
        WorldReset();
        SetArgs({});
        for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(e.path());
    }

    void TearDown() override {
        WorldReset();
        SetArgs({});
        std::filesystem::current_path(oldDir_);
        std::filesystem::remove_all(dir_);
    }

    // The program's arguments, without the program name.
    void SetArgs(const std::vector<std::string>& args) {
        args_ = {"testdoor"};
        args_.insert(args_.end(), args.begin(), args.end());
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        ProgramSetArgs(static_cast<int>(args_.size()), argv_.data());
    }

    // Writes a file in the scratch directory, bytes exactly as given.
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out << bytes;
    }

    // Copies a file of the source tree into the scratch directory.
    void CopySource(const std::string& relative, const std::string& as = "") {
        std::filesystem::path from = std::filesystem::path(DOORKIT_SOURCE_DIR) / relative;
        std::filesystem::copy_file(from, dir_ / (as.empty() ? from.filename().string() : as),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    std::filesystem::path oldDir_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

template <int N>
std::string Str(const Text<N>& t) { return std::string(t.chars, t.length); }

inline String KitText(const std::string& s) { return MakeText(s.c_str(), static_cast<int>(s.size())); }

}  // namespace config_test
