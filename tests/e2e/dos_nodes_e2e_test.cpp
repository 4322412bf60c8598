// Two nodes of one door, a Linux node here and a DOS node on DOSBox's PC, in
// one shared folder: each sees the other in who is in the door, and they
// exchange a message. The random generator draws the same numbers on both.
#include <gtest/gtest.h>
#include <unistd.h>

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

TEST(DosNodes, ALinuxNodeAndADosNodeSeeEachOtherAndTalk) {
    ResetDoorWorld();
    ClockRelease();  // both nodes tell ages by the real clock
    std::string drive = MakeDosDrive();
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(drive);
    DoorState.Node = 1;
    TextAssign(DoorState.UserFirstName, "Linux");
    TextAssign(DoorState.UserLastName, "Caller");
    ASSERT_TRUE(WhoEnter(MakeText("at the menu")));
    ASSERT_TRUE(WhoSend(0, MakeText("anyone?")) == false);  // nobody else yet
    // The message waits in node 2's inbox for it to come.
    WriteFileBytes("MSG2.DAT", "1\tLinux Caller\thello from linux\r\n");

    bool ran = RunDosBox(drive, {"WHO RESULT.TXT"});
    std::string result = ReadWholeFile("RESULT.TXT");
    WhoEntry entries[4];
    int count = WhoList(entries, 4);
    WhoMessage m;
    bool received = WhoReceive(m);
    WhoLeave();
    std::filesystem::current_path(here);
    ASSERT_TRUE(ran) << ReadWholeFile(drive + "/dosbox.log");

    EXPECT_EQ(result, "entered\r\n1 Linux Caller / at the menu\r\n2 Dos Caller / on the pc\r\nfrom 1: hello from linux\r\nanswered\r\n");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[1].node, 2);
    EXPECT_EQ(std::string(entries[1].name.chars, entries[1].name.length), "Dos Caller");
    EXPECT_EQ(std::string(entries[1].activity.chars, entries[1].activity.length), "on the pc");
    ASSERT_TRUE(received);
    EXPECT_EQ(m.node, 2);
    EXPECT_EQ(std::string(m.text.chars, m.text.length), "hello from the pc");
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
