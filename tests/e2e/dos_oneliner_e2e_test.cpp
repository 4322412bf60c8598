// The example door as an .EXE on DOSBox's PC (no SHARE there), with a
// typed-ahead script: the sysop logs on, adds two lines, reads the news
// through its more prompt and quits; the wall, the log and the screen are
// read back, and no lock file stays behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/door_state.h"
#include "door/who_online.h"
#include "platform/host/clock.h"
#include "support/caller_line.h"
#include "support/door_world.h"
#include "support/dosbox_harness.h"
#include "support/oneliner_dir.h"
#include "support/scratch_files.h"

namespace {

TEST(DosOneLiner, TheSysopAddsReadsAndQuitsOnThePc) {
    std::string drive = MakeDosDrive();
    std::filesystem::path source = std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / "oneliner";
    for (const char* f : {"DOOR.CTL", "NEWS.ANS", "NEWS.ASC"})
        std::filesystem::copy_file(source / f, std::filesystem::path(drive) / f,
                                   std::filesystem::copy_options::overwrite_existing);
    // One more prompt in the news (it is 31 rows): N goes on without
    // stopping, then a key for the pause after it.
    WriteDosKeys(drive, "KEYS.BIN", BiosKeys("John Smith\rAhello from dos\raSecond |14line\rVnxQ"));
    std::string before = HostToday();
    ASSERT_TRUE(RunDosBox(drive, {"KEYS KEYS.BIN", "CLS", "ONELINER", "IF ERRORLEVEL 1 GOTO failed", "SNAP SCREEN.BIN",
                                  "GOTO done", ":failed", "SNAP FAILED.BIN", ":done"}))
        << ReadWholeFile(drive + "/dosbox.log");
    std::string after = HostToday();
    TextScreen screen;
    ASSERT_TRUE(ReadSnap(drive + "/SCREEN.BIN", screen)) << ReadWholeFile(drive + "/dosbox.log");
    std::string shown = TextScreenDump(screen);
    EXPECT_THAT(shown, ::testing::HasSubstr("-- The One-Liner Wall -- at Orlos BBS!")) << shown;
    EXPECT_THAT(shown, ::testing::HasSubstr("John Smith           hello from dos")) << shown;
    EXPECT_THAT(shown, ::testing::HasSubstr("John Smith           Second |14line")) << shown;
    EXPECT_THAT(shown, ::testing::HasSubstr("Thanks for writing on the wall!")) << shown;

    std::vector<std::string> wall = FileLines(drive + "/ONELINER.DAT");
    ASSERT_EQ(wall.size(), 2u);
    std::string date = wall[0].substr(0, 10);
    EXPECT_TRUE(date == before || date == after) << date;
    EXPECT_EQ(wall[0].substr(10), "\tJohn Smith\thello from dos");
    EXPECT_EQ(wall[1].substr(10), "\tJohn Smith\tSecond |14line");
    std::vector<std::string> log = FileLines(drive + "/ONELINER.LOG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::MatchesRegex("[-0-9]{10} [:0-9]{8} Node 1 John Smith left the wall \\(quit\\), lines added: 2"));
    EXPECT_FALSE(std::filesystem::exists(drive + "/ONELINER.LCK"));
    std::filesystem::remove_all(drive);
}

// The wall's services on the PC beside a Linux node at the same wall: the
// DOS node sees it in who is here and talks to it through the menu and the
// forms, counts its caller's line in the record file, pages the wall, and
// leaves the list as it quits.
TEST(DosOneLiner, ADosNodeTalksToALinuxNodeAndCountsItsLines) {
    std::string drive = MakeDosDrive();
    std::filesystem::path source = std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / "oneliner";
    for (const char* f : {"DOOR.CTL", "NEWS.ANS", "NEWS.ASC"})
        std::filesystem::copy_file(source / f, std::filesystem::path(drive) / f,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string wall;
    for (int i = 1; i <= 30; ++i) wall += "2026-01-01\tOld Writer\tpaged line " + std::to_string(i) + "\r\n";
    WriteFileBytes(drive + "/ONELINER.DAT", wall);
    // The Linux node, this process, at the wall by the real clock both share.
    ResetDoorWorld();
    ClockRelease();
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(drive);
    DoorState.Node = 2;
    TextAssign(DoorState.UserFirstName, "Linux");
    TextAssign(DoorState.UserLastName, "Node");
    bool entered = WhoEnter(MakeText("at the wall"));
    std::filesystem::current_path(here);
    ASSERT_TRUE(entered);
    // Who is here, a key; the whole wall, stopped at its first prompt; talk
    // to one node, node 2, taking the message as it starts; a line; quit.
    WriteDosKeys(drive, "KEYS.BIN", BiosKeys("John Smith\rWxLsTo2\r\rxAcounted\rQ"));
    ASSERT_TRUE(RunDosBox(drive, {"KEYS KEYS.BIN", "CLS", "ONELINER", "IF ERRORLEVEL 1 GOTO failed", "SNAP SCREEN.BIN",
                                  "GOTO done", ":failed", "SNAP FAILED.BIN", ":done"}))
        << ReadWholeFile(drive + "/dosbox.log");
    std::filesystem::current_path(drive);
    WhoEntry entries[4];
    int count = WhoList(entries, 4);
    WhoMessage m;
    bool received = WhoReceive(m);
    WhoLeave();
    std::filesystem::current_path(here);
    ResetDoorWorld();
    ASSERT_TRUE(std::filesystem::exists(drive + "/SCREEN.BIN")) << ReadWholeFile(drive + "/dosbox.log");
    ASSERT_TRUE(received);
    EXPECT_EQ(m.node, 1);
    EXPECT_EQ(std::string(m.name.chars, m.name.length), "John Smith");
    EXPECT_EQ(std::string(m.text.chars, m.text.length), "Hello from the wall!");
    ASSERT_EQ(count, 1);  // the DOS node left the list as it quit
    EXPECT_EQ(entries[0].node, 2);
    EXPECT_EQ(FileLines(drive + "/WRITERS.DAT"), std::vector<std::string>{"John Smith" + std::string(20, ' ') + "       1"});
    EXPECT_EQ(FileLines(drive + "/ONELINER.DAT").size(), 31u);
    std::vector<std::string> log = FileLines(drive + "/ONELINER.LOG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::EndsWith("Node 1 John Smith left the wall (quit), lines added: 1"));
    EXPECT_FALSE(std::filesystem::exists(drive + "/ONELINER.LCK") || std::filesystem::exists(drive + "/WHOSIN.LCK") ||
                 std::filesystem::exists(drive + "/WRITERS.LCK") || std::filesystem::exists(drive + "/MSG2.LCK"));
    std::filesystem::remove_all(drive);
}

// From a BBS: a DOOR.SYS (a local connect, so no modem is needed) and the
// whole shipped DROP.INI; the caller's name comes from the drop file, and
// nothing was cut short.
TEST(DosOneLiner, ACallerFromTheDropFileIsLogged) {
    std::string drive = MakeDosDrive();
    std::filesystem::path source = std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / "oneliner";
    std::filesystem::copy_file(source / "DOOR.CTL", std::filesystem::path(drive) / "DOOR.CTL",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFileBytes(drive + "/DOOR.SYS", DoorSysText(1, 0, 0, "GR"));
    WriteDosKeys(drive, "KEYS.BIN", BiosKeys("Afrom the bbs\rQ"));
    ASSERT_TRUE(RunDosBox(drive, {"KEYS KEYS.BIN", "ONELINER"})) << ReadWholeFile(drive + "/dosbox.log");
    std::vector<std::string> log = FileLines(drive + "/ONELINER.LOG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::EndsWith("Node 1 JOHN SMITH left the wall (quit), lines added: 1"));
    EXPECT_EQ(ReadWholeFile(drive + "/DROP.INI"), ReadWholeFile(std::string(DOORKIT_SOURCE_DIR) + "/examples/DROP.INI"));
    std::filesystem::remove_all(drive);
}

TEST(DosOneLiner, TheDoorKeepsThirtyTwoKiBOfHeap) {
    EXPECT_GE(DosSizeFigure("ONELINER", "heap left"), 32 * 1024) << ReadWholeFile(std::string(DOORKIT_DOS_DIR) + "/ONELINER.SIZE");
}

}  // namespace
