// The one-liner wall on DOSBox's PC with the caller of a DOOR.SYS on the
// modem and the whole shipped DROP.INI: through the kit's UART driver, and
// with /F through FOSSIL.COM. The caller adds a line and quits; the wall and
// the log are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/caller_line.h"
#include "support/dos_modem_call.h"
#include "support/dosbox_harness.h"
#include "support/oneliner_dir.h"
#include "support/scratch_files.h"

namespace {

struct LineCase {
    std::vector<std::string> before;
    const char* door;
};

TEST(DosOneLinerCaller, ACallerOnTheModemWritesOnTheWall) {
    const LineCase cases[] = {{{}, "ONELINER"}, {{"FOSSIL"}, "ONELINER /F"}};
    for (const LineCase& c : cases) {
        std::string drive = MakeDosDrive();
        std::filesystem::path source = std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / "oneliner";
        for (const char* f : {"DOOR.CTL", "NEWS.ANS", "NEWS.ASC"})
            std::filesystem::copy_file(source / f, std::filesystem::path(drive) / f,
                                       std::filesystem::copy_options::overwrite_existing);
        WriteDoorSys(drive, 1, 38400, true);
        EXPECT_TRUE(DosModemVisit(drive, c.before, c.door, [](ModemCaller& caller) {
            CallerKeys(caller, "The One-Liner Wall", "");
            CallerKeys(caller, "uit: ", "A");
            CallerKeys(caller, "Your line: ", "from the modem\r");
            CallerKeys(caller, "from the modem", "");
            CallerKeys(caller, "uit: ", "Q");
            CallerKeys(caller, "Thanks for writing on the wall!", "");
        })) << c.door << "\n" << ReadWholeFile(drive + "/dosbox.log");
        std::vector<std::string> wall = FileLines(drive + "/ONELINER.DAT");
        ASSERT_EQ(wall.size(), 1u) << c.door;
        EXPECT_EQ(wall[0].substr(10), "\tJOHN SMITH\tfrom the modem") << c.door;
        std::vector<std::string> log = FileLines(drive + "/ONELINER.LOG");
        ASSERT_EQ(log.size(), 1u) << c.door;
        EXPECT_THAT(log[0], ::testing::EndsWith("Node 1 JOHN SMITH left the wall (quit), lines added: 1")) << c.door;
        std::filesystem::remove_all(drive);
    }
}

}  // namespace
