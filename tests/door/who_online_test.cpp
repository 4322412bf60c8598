// Who is in the door and the messages between its nodes: WHOSIN.DAT and the
// inboxes as both builds write them, other nodes' records as fixtures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "door/door_end.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/who_online.h"
#include "platform/host/clock.h"
#include "support/door_world.h"
#include "support/scratch_files.h"

namespace {

// One record as any node writes it: node, process, seconds from 1980 last
// seen, name, activity.
std::string Record(int node, long process, unsigned long seen, const std::string& name, const std::string& activity) {
    // The widths add up to 98 characters (5, 10, 10, 30 and 39, with four spaces between), and CR
    // LF makes 100, so the record in slot n starts at byte n * 100. They are least widths: a name
    // over 30 characters would lengthen the record and shift those after it.
    char record[160];
    std::snprintf(record, sizeof record, "%5d %10ld %10lu %-30s %-39s\r\n", node, process, seen, name.c_str(), activity.c_str());
    return record;
}

// A free slot keeps the full 100 bytes, so the slots after it stay in place.
std::string FreeRecord() { return std::string(98, ' ') + "\r\n"; }

// 2026-12-25 10:00:00 as the door clock counts it.
constexpr unsigned long kNow = ((17160ul * 24 + 10) * 60) * 60;

// A process that has ended (and been reaped), for a record left by a crash.
long GoneProcess() {
    // Until waitpid reaps it, an ended child still holds its process number and would look alive.
    pid_t pid = fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The clock stands still at kNow, so a record the door writes can be compared byte for byte with
// one built by Record. The door under test is node 1, John Smith, and its inbox is MSG1.DAT.
class WhoOnline : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDoorWorld(ClockTime{10, 0, 0, 0});
        ClockFixDate(ClockDate{2026, 12, 25, 5});
        DoorState.Node = 1;
        TextAssign(DoorState.UserFirstName, "John");
        TextAssign(DoorState.UserLastName, "Smith");
    }
    void TearDown() override { ResetDoorWorld(); }
    ScopedScratchDir dir;
};

// One line per entry in the order WhoList gives, so a single comparison checks count, order and
// content. The texts carry their length, which is why they are not read as C strings.
std::string Entries() {
    WhoEntry entries[kWhoSlots];
    int count = WhoList(entries, kWhoSlots);
    std::string all;
    for (int i = 0; i < count; ++i)
        all += std::to_string(entries[i].node) + " " + std::string(entries[i].name.chars, entries[i].name.length) + " / " +
               std::string(entries[i].activity.chars, entries[i].activity.length) + "\n";
    return all;
}

TEST_F(WhoOnline, StaleRecordsGoByProcessOrByAgeAndTheLiveOnesAreListed) {
    // The test's parent process stands for a live node. Process 0 leaves only the age to judge by:
    // 30 seconds stays, 301 goes. The crashed caller was seen at kNow, so only its ended process
    // gives it away.
    WriteFileBytes("WHOSIN.DAT", Record(5, 0, kNow - 30, "Dos Node", "fishing") +
                                     Record(2, GoneProcess(), kNow, "Crashed Caller", "playing") +
                                     Record(3, getppid(), kNow - 10, "Jane Doe", "in the shop") +
                                     Record(4, 0, kNow - 301, "Old Dos Node", "idle") + FreeRecord());
    ASSERT_TRUE(WhoEnter(MakeText("at the menu")));
    // The first slot free to take: the crashed caller's.
    EXPECT_EQ(ReadWholeFile("WHOSIN.DAT").substr(100, 100), Record(1, getpid(), kNow, "John Smith", "at the menu"));
    // Sorted by node: in the file the order is 5, 1, 3.
    EXPECT_EQ(Entries(), "1 John Smith / at the menu\n3 Jane Doe / in the shop\n5 Dos Node / fishing\n");
    // The record too old to be alive is gone from the file as well.
    EXPECT_EQ(ReadWholeFile("WHOSIN.DAT").substr(300, 100), FreeRecord());
    WhoSetActivity(MakeText("reading mail"));
    EXPECT_THAT(Entries(), ::testing::HasSubstr("1 John Smith / reading mail\n"));
    WhoLeave();
    EXPECT_EQ(Entries(), "3 Jane Doe / in the shop\n5 Dos Node / fishing\n");
}

TEST_F(WhoOnline, ANodeEntersInPlaceOfItsOwnOldRecordAndTheFileGrowsToItsBound) {
    // The free slot comes first, yet node 1 must return to its own record in the second, or it
    // would stand in the file twice.
    WriteFileBytes("WHOSIN.DAT", FreeRecord() + Record(1, GoneProcess(), kNow - 5, "John Smith", "before"));
    ASSERT_TRUE(WhoEnter(MakeText("again")));
    EXPECT_EQ(ReadWholeFile("WHOSIN.DAT"), FreeRecord() + Record(1, getpid(), kNow, "John Smith", "again"));
    WhoLeave();
    std::string full;
    // Nodes from 100 up, all with a live process: no slot is free, stale or node 1's own.
    for (int i = 0; i < kWhoSlots; ++i) full += Record(100 + i, getppid(), kNow, "Someone", "busy");
    WriteFileBytes("WHOSIN.DAT", full);
    EXPECT_FALSE(WhoEnter(MakeText("no room")));
    // A refused entry leaves the file as it was, byte for byte.
    EXPECT_EQ(ReadWholeFile("WHOSIN.DAT"), full);
}

TEST_F(WhoOnline, MessagesGoToOneNodeOrAllAndAreTakenOldestFirst) {
    WriteFileBytes("WHOSIN.DAT", Record(3, getppid(), kNow, "Jane Doe", "") + Record(5, 0, kNow, "Dos Node", ""));
    ASSERT_TRUE(WhoEnter(MakeText("chatting")));
    // Tabs separate the fields of a message line, so the one in the text arrives as a space.
    EXPECT_TRUE(WhoSend(3, MakeText("hello\tthere")));
    // Node 0 addresses every other node listed; the sender gets no copy, as the missing MSG1.DAT
    // shows below.
    EXPECT_TRUE(WhoSend(0, MakeText("to all")));
    EXPECT_FALSE(WhoSend(9, MakeText("nobody there")));
    EXPECT_EQ(ReadWholeFile("MSG3.DAT"), "1\tJohn Smith\thello there\r\n1\tJohn Smith\tto all\r\n");
    EXPECT_EQ(ReadWholeFile("MSG5.DAT"), "1\tJohn Smith\tto all\r\n");
    EXPECT_FALSE(std::filesystem::exists("MSG1.DAT") || std::filesystem::exists("MSG9.DAT"));

    WriteFileBytes("MSG1.DAT", "3\tJane Doe\tfirst\r\n5\tDos Node\tsecond one\r\n");
    WhoMessage m;
    ASSERT_TRUE(WhoReceive(m));
    EXPECT_EQ(m.node, 3);
    EXPECT_EQ(std::string(m.name.chars, m.name.length), "Jane Doe");
    EXPECT_EQ(std::string(m.text.chars, m.text.length), "first");
    // Receiving takes the first line out of the file and leaves the rest for the next call.
    EXPECT_EQ(ReadWholeFile("MSG1.DAT"), "5\tDos Node\tsecond one\r\n");
    ASSERT_TRUE(WhoReceive(m));
    EXPECT_EQ(std::string(m.text.chars, m.text.length), "second one");
    EXPECT_FALSE(WhoReceive(m));
    EXPECT_EQ(ReadWholeFile("MSG1.DAT"), "");
}

TEST_F(WhoOnline, AMessageIsShownAtTheNextKeyWaitAndTheDoorsEndTakesTheNodeOut) {
    WriteFileBytes("WHOSIN.DAT", Record(3, getppid(), kNow, "Jane Doe", ""));
    // The block runs in a child process, so the door's end exits that child and not the test. The
    // pattern is matched against the child's standard error, while the files it changed remain for
    // the checks below.
    EXPECT_EXIT(
        {
            WhoEnter(MakeText("waiting"));
            WriteFileBytes("MSG1.DAT", "3\tJane Doe\tare you there?\r\n");
            ReportScreenAtExit();
            // A door of its own idle limit, on a clock that runs: the wait
            // shows the message and then ends the door.
            DoorSetIdleLimit(2);
            ClockRelease();
            ClockSetRate(50);
            GetKey();
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("[Message from node 3, Jane Doe: are you there?]"));
    EXPECT_EQ(Entries(), "3 Jane Doe / \n");
    EXPECT_EQ(ReadWholeFile("MSG1.DAT"), "");
}

TEST_F(WhoOnline, WithMessagesNotShownTheyWaitForTheDoorToAsk) {
    WriteFileBytes("WHOSIN.DAT", Record(3, getppid(), kNow, "Jane Doe", ""));
    ASSERT_TRUE(WhoEnter(MakeText("waiting")));
    // With showing off, GetKey returns the typed key and leaves the inbox untouched.
    WhoShowMessages(false);
    WriteFileBytes("MSG1.DAT", "3\tJane Doe\tlater\r\n");
    TypeKeys("k");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(ReadWholeFile("MSG1.DAT"), "3\tJane Doe\tlater\r\n");
    WhoLeave();
}

TEST_F(WhoOnline, AKilledDoorIsFoundStaleByItsProcess) {
    pid_t child = fork();
    if (child == 0) {
        WhoEnter(MakeText("about to crash"));
        // SIGKILL can't be caught, so nothing gets to run WhoLeave and the record stays behind.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Looking from node 2 makes the record left by node 1 another node's.
    DoorState.Node = 2;
    // The record is still in the file here, so the empty list that follows comes from WhoList
    // passing it over.
    EXPECT_THAT(ReadWholeFile("WHOSIN.DAT"), ::testing::HasSubstr("about to crash"));
    EXPECT_EQ(Entries(), "");
}

}  // namespace
