// A fixture for end-to-end tests of the door run local: the shipped
// configuration, no drop file, the sysop logging on as John Smith.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tmux_harness.h"

class LocalDoorRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeExampleDoorDir(); }
    void TearDown() override {
        StopDoor(run_);
        std::filesystem::remove_all(dir_);
    }

    // Starts the door, logs on and waits for the first prompt.
    void StartAtPrompt(const std::vector<std::string>& env = {}) {
        run_ = StartDoor(dir_, {}, env);
        ASSERT_TRUE(LogOnLocally(run_)) << ScreenText(run_);
    }

    std::string Row(int row) { return CaptureScreen(run_)[static_cast<size_t>(row - 1)]; }

    std::string dir_;
    DoorRun run_;
};
