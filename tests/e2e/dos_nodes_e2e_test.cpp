// Two nodes of one door, a Linux node here and a DOS node on DOSBox's PC, in
// one shared folder: each sees the other in who is in the door, and they
// exchange a message. The random generator draws the same numbers on both.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include "door/door_state.h"
#include "door/who_online.h"
#include "platform/host/clock.h"
#include "support/door_world.h"
#include "support/dosbox_harness.h"
#include "support/random_draws.h"
#include "support/scratch_files.h"

namespace {

std::string Record(int node, long process, unsigned long seen, const std::string& name, const std::string& activity) {
    char record[160];
    std::snprintf(record, sizeof record, "%5d %10ld %10lu %-30s %-39s\r\n", node, process, seen, name.c_str(), activity.c_str());
    return record;
}

TEST(DosNodes, ALinuxNodeAndADosNodeSeeEachOtherAndTalk) {
    ResetDoorWorld();
    ClockRelease();  // both nodes tell ages by the real clock
    std::string drive = MakeDosDrive();
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(drive);
    // Left behind: a DOS node that stopped long ago (stale by age on both
    // builds), and a Linux door whose process is gone, its record not old
    // (stale on Linux; the PC cannot tell).
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    WriteFileBytes("WHOSIN.DAT", Record(3, 0, 0, "Old Dos Node", "idle") + Record(4, gone, 2100000000ul, "Crashed Linux", "playing"));
    DoorState.Node = 1;
    TextAssign(DoorState.UserFirstName, "Linux");
    TextAssign(DoorState.UserLastName, "Caller");
    ASSERT_TRUE(WhoEnter(MakeText("at the menu")));
    // The message waits in node 2's inbox for it to come.
    WriteFileBytes("MSG2.DAT", "1\tLinux Caller\thello from linux\r\n");

    bool ran = RunDosBox(drive, {"WHO RESULT.TXT"});
    std::string result = ReadWholeFile("RESULT.TXT");
    WhoEntry entries[4];
    int count = WhoList(entries, 4);
    WhoMessage m;
    bool received = WhoReceive(m);
    bool toAll = WhoSend(0, MakeText("bye"));
    WhoLeave();
    std::filesystem::current_path(here);
    ASSERT_TRUE(ran) << ReadWholeFile(drive + "/dosbox.log");

    EXPECT_EQ(result, "entered\r\n1 Linux Caller / at the menu\r\n2 Dos Caller / on the pc\r\n4 Crashed Linux / playing\r\n"
                      "from 1: hello from linux\r\nanswered\r\n");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[1].node, 2);
    EXPECT_EQ(std::string(entries[1].name.chars, entries[1].name.length), "Dos Caller");
    EXPECT_EQ(std::string(entries[1].activity.chars, entries[1].activity.length), "on the pc");
    ASSERT_TRUE(received);
    EXPECT_EQ(m.node, 2);
    EXPECT_EQ(std::string(m.text.chars, m.text.length), "hello from the pc");
    // To all: the DOS node alone, the crashed one dropped here.
    EXPECT_TRUE(toAll);
    EXPECT_EQ(ReadWholeFile(drive + "/MSG2.DAT"), "1\tLinux Caller\tbye\r\n");
    EXPECT_FALSE(std::filesystem::exists(drive + "/MSG4.DAT"));
    std::filesystem::remove_all(drive);
    ResetDoorWorld();
}

TEST(DosNodes, TheRandomGeneratorDrawsTheSameOnThePc) {
    std::string drive = MakeDosDrive();
    ASSERT_TRUE(RunDosBox(drive, {"RANDOM DRAWS.TXT"})) << ReadWholeFile(drive + "/dosbox.log");
    std::string expected;
    for (std::uint32_t seed : kRandomDrawSeeds) {
        String line = RandomDrawLine(seed);
        expected += std::string(line.chars, line.length) + "\r\n";
    }
    EXPECT_EQ(ReadWholeFile(drive + "/DRAWS.TXT"), expected);
    std::filesystem::remove_all(drive);
}

}  // namespace
