// The whole start-up with the configuration steps: command line, control
// file, drop file through its definitions, local logon, status line.
#include <gtest/gtest.h>

#include <string>

#include "config/config_fixture.h"
#include "door/door_state.h"
#include "door/startup.h"
#include "config/memory_notice.h"
#include "comm/comm.h"
#include "platform/memory.h"
#include "platform/host/console_host.h"
#include "support/drop_fixtures.h"

namespace {

using namespace config_test;

// Input is queued before DoorStartSequence, which runs the whole start-up in one call and leaves
// no chance to type in between.
class ConfigStartupTest : public ConfigTest {
protected:
    // Keys that a logon which should not run would take as the name.
    void PushGuardName() {
        // Should the logon run after all, the caller becomes Wrong Name and the name checks of the
        // test fail.
        for (char c : std::string("Wrong Name\r")) ConsoleKeyPush(static_cast<std::uint8_t>(c));
    }
    // Only as much of the status line as the expected name is compared, so whatever follows the
    // name does not matter. A shorter row gives a shorter text, not an error.
    static std::string StatusName(std::size_t length) { return TrimRight(ScreenRow(25)).substr(0, length); }
};

TEST_F(ConfigStartupTest, NoDropFileLogsTheSysopOnByName) {
    CopySource("examples/DROP.INI");
    for (char c : std::string("Jane Doe\r")) ConsoleKeyPush(static_cast<std::uint8_t>(c));
    DoorStartSequence();
    EXPECT_TRUE(DoorState.LocalMode);
    EXPECT_EQ(Str(DoorState.UserFirstName), "Jane");
    EXPECT_EQ(Str(DoorState.UserLastName), "Doe");
    // No drop file supplied a time, so these minutes come from the local logon.
    EXPECT_EQ(DoorState.MinutesLeft, 120);
    EXPECT_EQ(StatusName(8), "Jane Doe");
    EXPECT_EQ(TrimRight(ScreenRow(3)), "\xB3          Local Logon          \xB3");
}

// The heap a DOS door must keep (its build fails below it) holds what the
// kit's own files take: the shipped DOOR.CTL and DROP.INI, a 52-line
// DOOR.SYS and then a serial port's buffers. Records here are no smaller
// than on DOS, whose pointers take four bytes.
TEST_F(ConfigStartupTest, TheKitsOwnFilesFitInTheHeapADosDoorKeeps) {
    struct Case { std::size_t heap; bool fits; };
    const Case cases[] = {{DOORKIT_DOS_FILES_HEAP, true}, {1024, false}};
    for (const Case& c : cases) {
        Fresh();
        CopySource("examples/DROP.INI");
        CopySource("examples/DOOR.CTL");
        CopySource("tests/config/fixtures/doorsys52-local/DOOR.SYS");
        HeapReset(c.heap);
        ConsoleKeyPush(13);  // for a logon, should the drop file be cut short
        DoorStartSequence();
        void* in = HeapAlloc(CommInBufferSize);
        void* out = HeapAlloc(CommOutBufferSize);
        EXPECT_EQ(MemoryNoticeCount() == 0 && in != nullptr && out != nullptr, c.fits) << c.heap;
        EXPECT_EQ(DropLineCount(), c.fits ? 52 : DropLineCount()) << c.heap;
    }
}

TEST_F(ConfigStartupTest, ShippedControlFileRunsLocalAndOffersTheSysop) {
    CopySource("examples/DROP.INI");
    CopySource("examples/DOOR.CTL");
    // Enter alone leaves the name blank, which accepts the name offered in the prompt on row 6.
    ConsoleKeyPush(13);
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.BBSType), "DOORSYS");
    EXPECT_FALSE(DoorState.Fossil);
    EXPECT_EQ(Str(DoorState.BBSName), "Orlos BBS!");
    EXPECT_EQ(TrimRight(ScreenRow(6)), "Please enter your name below (or leave blank for Orlo Sysop):");
    EXPECT_EQ(StatusName(10), "Orlo Sysop");
}

TEST_F(ConfigStartupTest, ShippedControlFileLeavesTheSwitchesAlone) {
    CopySource("examples/DROP.INI");
    CopySource("examples/DOOR.CTL");
    CopySource("tests/config/fixtures/dorinfo-local/DORINFO1.DEF");
    // The type and FOSSIL switches ask for something other than the DOORSYS and FOSSIL off that
    // the same control file gives in the test above. Only DORINFO1.DEF is present, so SARA can be
    // found only if the type from /D is still in force when the drop file is read.
    SetArgs({"/DDORINFO", "/F", "/B19200", "/C3"});
    PushGuardName();
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.BBSType), "DORINFO");
    EXPECT_TRUE(DoorState.Fossil);
    EXPECT_EQ(DoorState.LockedBaud, 19200);
    EXPECT_EQ(DoorState.ComPort, 3);
    EXPECT_EQ(Str(DoorState.UserFirstName), "SARA");
}

TEST_F(ConfigStartupTest, NameWithoutABlankIsAskedOnce) {
    CopySource("examples/DROP.INI");
    for (char c : std::string("John\r")) ConsoleKeyPush(static_cast<std::uint8_t>(c));
    // A second question would consume these keys and give Wrong and Name. Asked once, the logon
    // puts a single word into the last name and leaves the first name empty.
    PushGuardName();
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.UserFirstName), "");
    EXPECT_EQ(Str(DoorState.UserLastName), "John");
}

TEST_F(ConfigStartupTest, EachLocalDropFileStartsTheDoorWithTheCaller) {
    for (const auto& c : kLocalDropFixtures) {
        // Empties the directory, so that the drop file of the previous row cannot be read in place
        // of this one.
        Fresh();
        CopySource("examples/DROP.INI");
        CopySource(FixtureFile(c));
        SetArgs({std::string("/D") + c.type});
        PushGuardName();
        DoorStartSequence();
        SCOPED_TRACE(c.variant);
        EXPECT_TRUE(DoorState.LocalMode);
        EXPECT_EQ(StatusName(std::string(c.callerName).size()), c.callerName);
    }
}

TEST_F(ConfigStartupTest, ControlFileChoosesTheTypeAndTheDropFilesDirectory) {
    std::filesystem::create_directories(dir_ / "node1");
    CopySource("examples/DROP.INI");
    // The drop file exists only in node1, so reading SARA proves that both the type and the
    // directory came from the control file. That file is MY.CTL on disk but my.ctl in the switch,
    // so finding it must not depend on case.
    CopySource("tests/config/fixtures/sfdoors-local/SFDOORS.DAT", "node1/SFDOORS.DAT");
    WriteFile("MY.CTL", "BBSType SFDOORS\r\nDropFile node1\\\r\n");
    SetArgs({"/kmy.ctl", "/N5"});
    PushGuardName();
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.UserFirstName), "SARA");
    EXPECT_EQ(DoorState.Node, 5);  // /N wins over the drop file's node line
}

TEST_F(ConfigStartupTest, SlashLReadsACallersDropFileAndSkipsTheLogon) {
    CopySource("examples/DROP.INI");
    CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS");
    SetArgs({"/L", "/F"});
    PushGuardName();
    DoorStartSequence();
    EXPECT_TRUE(DoorState.LocalMode);
    EXPECT_TRUE(DoorState.UseFossil);
    EXPECT_EQ(Str(DoorState.UserFirstName), "JOHN");
    EXPECT_EQ(DoorState.MinutesLeft, 45);
    EXPECT_EQ(DoorState.AccessLevel, 100);
    // Without /N the node comes from the drop file, unlike in the test above.
    EXPECT_EQ(DoorState.Node, 3);
    EXPECT_EQ(StatusName(10), "JOHN SMITH");
}

TEST_F(ConfigStartupTest, FirstNameAloneStillAsksForTheName) {
    WriteFile("DROP.INI", "[DOORSYS]\nFirstName=1\nLastName=1\nMinutesLeft=2\n");
    WriteFile("DOOR.SYS", "JOHN\r\n30\r\n");
    SetArgs({"/R"});
    for (char c : std::string("Al Bo\r")) ConsoleKeyPush(static_cast<std::uint8_t>(c));
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.UserFirstName), "Al");
    EXPECT_EQ(DoorState.MinutesLeft, 120);
    EXPECT_EQ(DoorState.GraphicsMode, 4);  // /R outlasts drop file and logon
}

}  // namespace
