// The door's memory check on DOSBox's PC: a resident program keeps memory
// back so that DOS has just under, or just over, the least the size report
// says the door needs. Under it the door says so in one line and ends with
// an exit code other than 0; over it the door runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/dosbox_harness.h"
#include "support/scratch_files.h"

namespace {

struct MemoryCase {
    int kibOverNeed;  // what HOLD leaves, against the report's least memory
    bool runs;
};

TEST(DosMemory, TheDoorRunsAtItsLeastMemoryAndSaysSoBelowIt) {
    long need = DosSizeFigure("TESTDOOR", "least memory");
    ASSERT_GT(need, 64) << ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/TESTDOOR.SIZE");
    const MemoryCase cases[] = {{-1, false}, {-30, false}, {1, true}, {200, true}};
    for (const MemoryCase& c : cases) {
        std::string drive = MakeDosDrive();
        std::string leave = std::to_string(need + c.kibOverNeed);
        // KEYS and HOLD stay resident: HOLD last, so that what it leaves is
        // what the door finds.
        WriteDosKeys(drive, "KEYS.BIN", BiosKeys(""));
        ASSERT_TRUE(RunDosBox(drive, {"KEYS KEYS.BIN", "HOLD " + leave, "IF ERRORLEVEL 1 GOTO nohold", "CLS",
                                      "TESTDOOR /?", "IF ERRORLEVEL 1 GOTO failed", "SNAP RAN.BIN", "GOTO done",
                                      ":failed", "SNAP FAILED.BIN", "GOTO done", ":nohold", "SNAP NOHOLD.BIN",
                                      ":done"}))
            << ReadWholeFile(drive + "/dosbox.log");
        ASSERT_FALSE(std::filesystem::exists(drive + "/NOHOLD.BIN")) << leave;
        TextScreen screen;
        ASSERT_TRUE(ReadSnap(drive + (c.runs ? "/RAN.BIN" : "/FAILED.BIN"), screen)) << leave << " KiB left";
        std::string shown = TextScreenDump(screen);
        if (c.runs) {
            EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("Not enough memory"))) << shown;
            EXPECT_THAT(shown, ::testing::HasSubstr("/?")) << shown;
        } else {
            // DOS gives the door's environment a small block of its own out
            // of what HOLD left.
            std::string line = "Not enough memory to run the door: it needs " + std::to_string(need) +
                               " KiB, DOS has " + std::to_string(need + c.kibOverNeed - 1) + " KiB free";
            EXPECT_EQ(TextScreenRow(screen, 1), line) << shown;
            EXPECT_EQ(TextScreenRow(screen, 2), "") << shown;
        }
        std::filesystem::remove_all(drive);
    }
}

}  // namespace
