// The file services and the date of the DOS build on DOSBox's PC (which
// has no SHARE loaded): the same checks as the Linux suite's, and a lock
// that a second handle has to wait for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/dosbox_harness.h"
#include "support/file_checks.h"

namespace {

TEST(DosFiles, TheFileServicesAndTheDateHoldOnThePc) {
    std::string drive = MakeDosDrive();
    std::string before = HostToday();
    ASSERT_TRUE(RunDosBox(drive, {"FILES RESULT.TXT"})) << ReadWholeFile(drive + "/dosbox.log");
    std::string after = HostToday();
    std::string result = ReadWholeFile(drive + "/RESULT.TXT");
    std::string passed = std::string(kFileChecksPassed) + "second-handle-waits=1\r\nrange-locks-whole-file=1\r\n";
    ASSERT_EQ(result.substr(0, passed.size()), passed);
    // DOSBox's PC keeps the host's date; a run may cross midnight.
    std::string today = result.substr(passed.size());
    EXPECT_TRUE(today == "today=" + before + "\r\n" || today == "today=" + after + "\r\n") << today;
    std::filesystem::remove_all(drive);
}

}  // namespace
