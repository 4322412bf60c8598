/*
 * Checks how a BBS drop file is split into numbered lines and how DROP.INI maps those lines onto
 * DoorState. The low-level tests load text with LoadLines and read it back through DropLine and
 * its number, yes/no and speed readings. The higher-level ones put files in place, preset
 * DoorState or CommandLine, call LoadDropFile and compare the resulting state. The loaded lines,
 * DoorState and the heap are global, so a loop calls Fresh or DropFree before its next load. The
 * last tests crowd the heap and check what is kept and reported.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <cstdlib>

#include "config/command_line.h"
#include "config/control_file.h"
#include "config/config_fixture.h"
#include "config/control_file.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "config/local_logon.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "platform/memory.h"
#include "support/oneliner_dir.h"

namespace {

using namespace config_test;

class DropFileTest : public ConfigTest {
protected:
    void LoadLines(const std::string& content) {
        // DropLoad does nothing while a file is already held, so without this a second call in a
        // loop would go on testing the first text.
        DropFree();
        WriteFile("DROP.DAT", content);
        DropLoad(MakeText("DROP.DAT"));
    }
    // DROP.INI as shipped and one drop file from the fixtures, then the load.
    void LoadFixture(const std::string& variant, const std::string& fileName, const char* bbsType) {
        CopySource("examples/DROP.INI");
        CopySource("tests/config/fixtures/" + variant + "/" + fileName);
        // BBSType picks the DROP.INI section, and through it the file to read; the file name
        // itself is never handed to LoadDropFile.
        TextAssign(DoorState.BBSType, bbsType);
        // With 1 as the starting node, a 2 or 3 expected in the case tables can only have come
        // from the drop file.
        DoorState.Node = 1;
        LoadDropFile();
    }
};

// CR LF, a lone CR and a lone LF all end one line, an empty line keeps its number, and a last line
// without an ending still counts. That makes six lines here, the third being the gap between two
// CR LF pairs.
TEST_F(DropFileTest, LinesAreKeptByNumberAndCutTo80) {
    LoadLines("one\r\n" + std::string(100, 'x') + "\r\n\r\nfour\rfive\nsix");
    EXPECT_EQ(DropLineCount(), 6);
    EXPECT_EQ(Str(DropLine(1)), "one");
    EXPECT_EQ(Str(DropLine(2)), std::string(80, 'x'));
    EXPECT_EQ(Str(DropLine(3)), "");
    EXPECT_EQ(Str(DropLine(4)), "four");
    EXPECT_EQ(Str(DropLine(5)), "five");
    EXPECT_EQ(Str(DropLine(6)), "six");
    EXPECT_EQ(Str(DropLine(7)), "");
    EXPECT_EQ(Str(DropLine(0)), "");
    EXPECT_EQ(Str(DropLine(-1)), "");
    EXPECT_EQ(Str(DropLine(32767)), "");
}

TEST_F(DropFileTest, LoadsOnceAndFreeGivesTheMemoryBack) {
    std::size_t before = HeapMaxAvail();
    LoadLines("a\nb\n");
    WriteFile("OTHER.DAT", "z\n");
    DropLoad(MakeText("OTHER.DAT"));
    EXPECT_EQ(Str(DropLine(1)), "a");
    DropFree();
    EXPECT_EQ(HeapMaxAvail(), before);
    EXPECT_EQ(DropLineCount(), 0);
    EXPECT_EQ(Str(DropLine(1)), "");
}

// One line of text and its three readings. They differ in strictness: asInt and yes take the line
// as a whole, while speed is satisfied with a number at its start.
struct LineValueCase {
    const char* line;
    std::int32_t asInt;
    bool yes;
    std::int32_t speed;
};

// "28800 BAUD,N,8,1" is 0 as a number but 28800 as a speed, since the speed ends at the first
// blank. Leading blanks are accepted by all three readings, but a trailing one spoils the number
// and the yes: "1 " gives 0, false and speed 1. "-1" reads as 0 although "-5" stays -5, and
// neither is a yes. A number too large for 32 bits gives 0, and "$FF" is taken as hexadecimal,
// 255.
const LineValueCase kLineValueCases[] = {
    {"28800", 28800, true, 28800},
    {"0", 0, false, 0},
    {"-1", 0, false, 0},
    {"-5", -5, false, -5},
    {"", 0, false, 0},
    {"abc", 0, false, 0},
    {"GR", 0, true, 0},
    {"gr", 0, true, 0},
    {"NG", 0, false, 0},
    {"Y", 0, true, 0},
    {"yes", 0, true, 0},
    {"TRUE", 0, true, 0},
    {"ON", 0, true, 0},
    {"NO", 0, false, 0},
    {"FALSE", 0, false, 0},
    {"YES ", 0, false, 0},
    {" 1", 1, true, 1},
    {"1 ", 0, false, 1},
    {"28800 BAUD,N,8,1", 0, false, 28800},
    {"  9600 BAUD,N,8,1", 0, false, 9600},
    {"0 BAUD,N,8,1", 0, false, 0},
    {"BAUD 2400", 0, false, 0},
    {"99999999999 BAUD", 0, false, 0},
    {"$FF", 255, true, 255},
};

TEST_F(DropFileTest, LineValuesAsNumberYesNoAndSpeed) {
    for (const auto& c : kLineValueCases) {
        LoadLines(std::string(c.line) + "\r\n");
        EXPECT_EQ(DropLineInt(1), c.asInt) << '"' << c.line << '"';
        EXPECT_EQ(DropLineYesNo(1), c.yes) << '"' << c.line << '"';
        EXPECT_EQ(DropLineSpeed(1), c.speed) << '"' << c.line << '"';
    }
}

// What the door state must hold after a shipped format's fixture is loaded.
struct FixtureCase {
    const char* variant;
    const char* file;
    const char* bbsType;
    const char* first;
    const char* last;
    const char* city;
    // Connect speed; the local rows have 0 here, and that alone is enough to make the door run
    // local.
    std::int32_t baud;
    // Stays 0 for the formats other than DOOR.SYS, whose remote rows are the ones that fill it.
    std::int32_t locked;
    int level;
    int minutes;
    // The value kAnsiGraphics is 2, as the remote 52-line fixture shows here and in the forced
    // mode test.
    int graphics;
    int comPort;
    int node;
    bool local;
};

// Local rows pair speed 0 with port 0. The remote DOOR32 row expects port 1 where the other 28800
// callers have 2, because that port is the default for a caller's line and not a value read from
// the file. Its city is empty for the same reason: nothing in the file fills it.
const FixtureCase kFixtureCases[] = {
    {"doorsys52-remote", "DOOR.SYS", "DOORSYS", "JOHN", "SMITH", "Portland, OR", 28800, 38400, 100, 45, 2, 2, 3, false},
    {"doorsys52-local", "DOOR.SYS", "DOORSYS", "SARA", "LOCKE", "Local Console", 0, 0, 255, 90, 1, 0, 1, true},
    {"doorsys31-remote", "DOOR.SYS", "DOORSYS", "MARY", "JONES", "Salem, OR", 2400, 19200, 50, 30, 1, 1, 2, false},
    {"doorsys31-local", "DOOR.SYS", "DOORSYS", "MARY", "JONES", "Salem, OR", 0, 0, 50, 30, 2, 0, 1, true},
    {"dorinfo-remote", "DORINFO1.DEF", "DORINFO", "JOHN", "SMITH", "Portland, OR", 28800, 0, 100, 45, 2, 2, 1, false},
    {"dorinfo-local", "DORINFO1.DEF", "DORINFO", "SARA", "LOCKE", "Local Console", 0, 0, 255, 90, 2, 0, 1, true},
    {"door32-remote", "DOOR32.SYS", "DOOR32", "John", "Smith", "", 115200, 0, 100, 45, 2, 1, 3, false},
    {"door32-local", "DOOR32.SYS", "DOOR32", "Sara", "Locke", "", 0, 0, 255, 90, 2, 0, 1, true},
    {"sfdoors-remote", "SFDOORS.DAT", "SFDOORS", "JOHN", "SMITH", "Portland, OR", 28800, 0, 100, 45, 2, 2, 3, false},
    {"sfdoors-local", "SFDOORS.DAT", "SFDOORS", "SARA", "LOCKE", "Local Console", 0, 0, 255, 90, 2, 0, 1, true},
};

TEST_F(DropFileTest, EachShippedFormatFillsTheCallersDetails) {
    for (const auto& c : kFixtureCases) {
        // State left by the row before would leak into this one. A LockedBaud of 38400 from the
        // first row would count as already set and stay, while the local row after it expects 0.
        Fresh();
        LoadFixture(c.variant, c.file, c.bbsType);
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(Str(DoorState.UserFirstName), c.first);
        EXPECT_EQ(Str(DoorState.UserLastName), c.last);
        EXPECT_EQ(Str(DoorState.CityState), c.city);
        EXPECT_EQ(DoorState.BaudRate, c.baud);
        EXPECT_EQ(DoorState.LockedBaud, c.locked);
        EXPECT_EQ(DoorState.AccessLevel, c.level);
        EXPECT_EQ(DoorState.MinutesLeft, c.minutes);
        EXPECT_EQ(DoorState.GraphicsMode, c.graphics);
        EXPECT_EQ(DoorState.ComPort, c.comPort);
        EXPECT_EQ(DoorState.Node, c.node);
        EXPECT_EQ(DoorState.LocalMode, c.local);
    }
}

// The rest of the caller's record, as far as each format carries it.
TEST_F(DropFileTest, EachShippedFormatFillsTheRestOfTheCallersRecord) {
    // An empty text or a 0 marks a field that the load leaves blank for that format, so the table
    // also pins that nothing is put there by mistake. The 31-line DOOR.SYS, for instance, gives no
    // alias while the 52-line one gives "Jazz".
    const struct {
        const char* variant;
        const char* file;
        const char* bbsType;
        const char* alias;
        const char* phone;
        const char* lastCall;
        int pageLength;
        std::int32_t timesOn, userNumber, uploads;
        const char* bbsName;
    } cases[] = {
        {"doorsys52-remote", "DOOR.SYS", "DOORSYS", "Jazz", "503-555-0143", "03/14/94", 23, 118, 42, 12, ""},
        {"doorsys31-remote", "DOOR.SYS", "DOORSYS", "", "503-555-0143", "03/14/94", 23, 118, 42, 12, ""},
        {"dorinfo-local", "DORINFO1.DEF", "DORINFO", "", "", "", 0, 0, 0, 0, "ORLOS BBS"},
        {"door32-local", "DOOR32.SYS", "DOOR32", "Sara", "", "", 0, 0, 17, 0, ""},
        {"sfdoors-remote", "SFDOORS.DAT", "SFDOORS", "Jazz", "503-555-0143", "", 0, 0, 42, 12, ""},
    };
    for (const auto& c : cases) {
        Fresh();
        LoadFixture(c.variant, c.file, c.bbsType);
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(Str(DoorState.Alias), c.alias);
        EXPECT_EQ(Str(DoorState.HomePhone), c.phone);
        EXPECT_EQ(Str(DoorState.LastCall), c.lastCall);
        EXPECT_EQ(DoorState.PageLength, c.pageLength);
        EXPECT_EQ(DoorState.TimesOn, c.timesOn);
        EXPECT_EQ(DoorState.UserNumber, c.userNumber);
        EXPECT_EQ(DoorState.Uploads, c.uploads);
        EXPECT_EQ(Str(DoorState.BBSName), c.bbsName);
    }
}

// DOOR.CTL's BBSName wins over the drop file's.
TEST_F(DropFileTest, TheControlFilesBbsNameWinsOverTheDropFiles) {
    WriteFile("DOOR.CTL", "BBSName The Control File BBS\r\n");
    CtlLoad(MakeText("DOOR.CTL"));
    // The name has to be in place before the load. The same fixture yields "ORLOS BBS" when no
    // control file is present, so a drop file that won would show up at once.
    TextAssign(DoorState.BBSName, "The Control File BBS");
    LoadFixture("dorinfo-local", "DORINFO1.DEF", "DORINFO");
    EXPECT_EQ(Str(DoorState.BBSName), "The Control File BBS");
}

// DOOR32.SYS names its line by comm type and handle; a caller's line is on
// COM1 unless a port was named.
TEST_F(DropFileTest, Door32CommTypeAndHandleNameTheLine) {
    // The three lines are comm type, handle and speed. Text that is no number gives type -1 and
    // kDropNoHandle, and the door runs local even at 38400. A handle of "-1" comes back as -1,
    // although DropLineInt reads that text as 0.
    const struct {
        const char* lines;
        int comPortBefore;
        int type;
        std::int32_t handle;
        int comPort;
        bool local;
    } cases[] = {
        {"2\r\n5\r\n38400\r\n", 0, 2, 5, 1, false},
        {"1\r\n7\r\n38400\r\n", 3, 1, 7, 3, false},
        {"2\r\n-1\r\n38400\r\n", 0, 2, -1, 1, false},
        {"0\r\n0\r\n0\r\n", 0, 0, 0, 0, true},
        {"x\r\nsock\r\n38400\r\n", 0, -1, kDropNoHandle, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Fresh();
        CopySource("examples/DROP.INI");
        WriteFile("DOOR32.SYS", c.lines);
        TextAssign(DoorState.BBSType, "DOOR32");
        // Set after Fresh and before the load, as a port named beforehand would be. A 3 must
        // survive, while 0 counts as not named and becomes 1 for a caller or stays 0 for a local
        // run.
        DoorState.ComPort = static_cast<std::uint8_t>(c.comPortBefore);
        LoadDropFile();
        EXPECT_EQ(DropCommType(), c.type);
        EXPECT_EQ(DropCommHandle(), c.handle);
        EXPECT_EQ(DoorState.ComPort, c.comPort);
        EXPECT_EQ(DoorState.LocalMode, c.local);
    }
}

// The same fixture under "DOORSYS" gives port 2 and a remote caller. Here its port line reads as
// the number 0, and port 0 makes the door local, although the name fields still load.
TEST_F(DropFileTest, DoorSysPortAsComTextOnlyForTheExactTypeName) {
    // Lower case finds the section, but the port line is then read as a number.
    LoadFixture("doorsys52-remote", "DOOR.SYS", "doorsys");
    EXPECT_EQ(DoorState.ComPort, 0);
    EXPECT_TRUE(DoorState.LocalMode);
    EXPECT_EQ(Str(DoorState.UserFirstName), "JOHN");
}

struct ComTextCase {
    const char* line;
    int port;
};

// In "COM12" the character after the M is 1, so the port is 1 and not 12. Without a capital M the
// line is read from its first character: "3" gives 3, but "com2" begins with a letter and gives
// 255, the value for no digit found.
const ComTextCase kComTextCases[] = {
    {"COM2:", 2}, {"COM2", 2}, {"COM0:", 0}, {"COM12", 1}, {"com2", 255},
    {"3", 3},     {"COM", 255}, {"COMX", 255}, {"", 255},   {"M4", 4},
};

TEST_F(DropFileTest, ComTextTakesTheOneCharacterAfterTheFirstCapitalM) {
    for (const auto& c : kComTextCases) {
        Fresh();
        WriteFile("DROP.INI", "[DOORSYS]\nComPort=1\nBaudRate=2\n");
        WriteFile("DOOR.SYS", std::string(c.line) + "\r\n2400\r\n");
        LoadDropFile();
        EXPECT_EQ(DoorState.ComPort, c.port) << '"' << c.line << '"';
        // A port read as 255 does not force local mode.
        EXPECT_EQ(DoorState.LocalMode, c.port == 0) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, FullNameLineIsSplitAtItsFirstBlank) {
    struct {
        const char* line;
        const char* first;
        const char* last;
    } cases[] = {
        {"JOHN SMITH", "JOHN", "SMITH"},
        {"JOHN", "", "JOHN"},
        {"JOHN  SMITH", "JOHN", " SMITH"},
        {"JOHN Q PUBLIC", "JOHN", "Q PUBLIC"},
        // Cut to 30 before the split: the last name loses its end.
        {"ABCDEFGHIJKLMNOPQRSTUVWX YZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWX", "YZ012"},
    };
    for (const auto& c : cases) {
        Fresh();
        WriteFile("DROP.INI", "[DOORSYS]\nFirstName=1\nLastName=1\n");
        WriteFile("DOOR.SYS", std::string(c.line) + "\r\n");
        LoadDropFile();
        EXPECT_EQ(Str(DoorState.UserFirstName), c.first) << c.line;
        EXPECT_EQ(Str(DoorState.UserLastName), c.last) << c.line;
    }
}

TEST_F(DropFileTest, FullNameOnlyWhenBothNumbersAreTheSame) {
    struct {
        const char* definitions;
        const char* first;
        const char* last;
    } cases[] = {
        {"FirstName=1\nLastName=1\n", "JOHN", "SMITH"},
        {"FirstName=1\nLastName=2\n", "JOHN SMITH", "DOE"},
        {"FirstName=1\n", "JOHN SMITH", ""},
        {"", "", ""},
        // 65537 reads line 1, but the numbers differ: no split
        {"FirstName=65537\nLastName=1\n", "JOHN SMITH", "JOHN SMITH"},
    };
    for (const auto& c : cases) {
        Fresh();
        WriteFile("DROP.INI", std::string("[DOORSYS]\n") + c.definitions);
        WriteFile("DOOR.SYS", "JOHN SMITH\r\nDOE\r\n");
        LoadDropFile();
        EXPECT_EQ(Str(DoorState.UserFirstName), c.first) << c.definitions;
        EXPECT_EQ(Str(DoorState.UserLastName), c.last) << c.definitions;
    }
}

// The port is still recorded as 2 when the speed is missing, zero, "-1" or not a number; LocalMode
// is what tells the rest of the door not to use it.
TEST_F(DropFileTest, NoConnectSpeedRunsLocalEvenWithAPort) {
    struct {
        const char* speed;
        bool local;
    } cases[] = {
        {"0", true}, {"abc", true}, {"", true}, {"-1", true}, {"2400", false},
    };
    for (const auto& c : cases) {
        Fresh();
        WriteFile("DROP.INI", "[DOORSYS]\nComPort=1\nBaudRate=2\n");
        WriteFile("DOOR.SYS", std::string("COM2:\r\n") + c.speed + "\r\n");
        LoadDropFile();
        EXPECT_EQ(DoorState.ComPort, 2) << '"' << c.speed << '"';
        EXPECT_EQ(DoorState.LocalMode, c.local) << '"' << c.speed << '"';
    }
}

// Both name fields hold 30 characters: 40 letters lose ten, while exactly 30 come through whole.
// The names sit on different lines, so no split takes part.
TEST_F(DropFileTest, NamesLongerThanTheFieldAreCut) {
    WriteFile("DROP.INI", "[DORINFO]\nDosName=DORINFO1.DEF\nFirstName=1\nLastName=2\n");
    WriteFile("DORINFO1.DEF", std::string(40, 'F') + "\r\n" + std::string(30, 'L') + "\r\n");
    TextAssign(DoorState.BBSType, "DORINFO");
    LoadDropFile();
    EXPECT_EQ(Str(DoorState.UserFirstName), std::string(30, 'F'));
    EXPECT_EQ(Str(DoorState.UserLastName), std::string(30, 'L'));
}

// Without the presets this fixture gives a locked speed of 38400 and port 2. LoadFixture itself
// touches just BBSType and Node, so 9600 and 4 reach the load unchanged.
TEST_F(DropFileTest, CommandLineAndControlValuesThatAreSetStay) {
    DoorState.LockedBaud = 9600;
    DoorState.ComPort = 4;
    LoadFixture("doorsys52-remote", "DOOR.SYS", "DOORSYS");
    EXPECT_EQ(DoorState.LockedBaud, 9600);
    EXPECT_EQ(DoorState.ComPort, 4);
}

// A node folder written with or without its closing separator, or the drop
// file itself, finds the file; a folder that exists without it finds nothing.
TEST_F(DropFileTest, DropFileFindsTheFileWithOrWithoutItsClosingSeparator) {
    std::filesystem::create_directories(dir_ / "node1");
    std::filesystem::create_directories(dir_ / "empty");
    WriteFile("DROP.INI", "[DOORSYS]\nBaudRate=1\n");
    WriteFile("node1/DOOR.SYS", "2400\r\n");
    // A decoy: joining the folder "empty" and the file name without a separator would open this
    // file and give 1200 instead of 0.
    WriteFile("emptyDOOR.SYS", "1200\r\n");
    const struct {
        std::string dropFile;
        std::int32_t speed;
    } cases[] = {
        {"node1/", 2400},         {"node1\\", 2400},        {"node1", 2400},
        {"NODE1", 2400},          {"node1/DOOR.SYS", 2400}, {"node1\\door.sys", 2400},
        {"empty", 0},
        {"missing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropFile);
        DropFree();
        TextAssign(DoorState.DropFile, c.dropFile.c_str());
        LoadDropFile();
        EXPECT_EQ(DoorState.BaudRate, c.speed);
    }
}

TEST_F(DropFileTest, NoDefinitionsReadLineZeroForEveryField) {
    CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS");
    LoadDropFile();
    EXPECT_EQ(Str(DoorState.BBSType), "DOORSYS");
    EXPECT_EQ(DropLineCount(), 52);  // the file is still read
    EXPECT_EQ(Str(DoorState.UserFirstName), "");
    EXPECT_EQ(DoorState.BaudRate, 0);
    EXPECT_EQ(DoorState.MinutesLeft, 0);
    EXPECT_EQ(DoorState.ComPort, 255);
    EXPECT_EQ(DoorState.GraphicsMode, 1);
    EXPECT_TRUE(DoorState.LocalMode);
}

// The fixture carries node 3, which the format table expects when NodeGiven is not set; here the
// given 1 must stay.
TEST_F(DropFileTest, NodeLineCountsOnlyWithoutSlashN) {
    CopySource("examples/DROP.INI");
    CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS");
    CommandLine.NodeGiven = true;
    DoorState.Node = 1;
    LoadDropFile();
    EXPECT_EQ(DoorState.Node, 1);
}

TEST_F(DropFileTest, ForcedModeHoldsOnlyWhenTheDoorRunsLocal) {
    CopySource("examples/DROP.INI");
    CommandLine.ForcedGraphics = kRipGraphics;
    CopySource("tests/config/fixtures/doorsys52-local/DOOR.SYS");
    LoadDropFile();
    EXPECT_EQ(DoorState.GraphicsMode, kRipGraphics);
    // The local file would otherwise stay loaded, and the remote one copied over it would never be
    // read.
    DropFree();
    CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS");
    // The first load left LocalMode on, and a load that starts with it on stays local whatever the
    // file says. Port 0 counts as not set, so the drop file's own port can be taken.
    DoorState.LocalMode = false;
    DoorState.ComPort = 0;
    LoadDropFile();
    EXPECT_FALSE(DoorState.LocalMode);
    EXPECT_EQ(DoorState.GraphicsMode, kAnsiGraphics);
    // /L makes even a caller's drop file local, and the forced mode holds.
    DropFree();
    DoorState.LocalMode = true;
    LoadDropFile();
    EXPECT_EQ(DoorState.GraphicsMode, kRipGraphics);
}

// A file that does not fit in the heap is said, with how much more it
// needed, on the local screen and in the door's log; the local logon that
// follows clears the screen and says it again. DROP.INI's other sections
// are read past, not stored, so they never crowd the heap.
struct CrowdedCase {
    const char* what;
    const char* file;    // the file named in the notice, or nullptr for none
    int ctlLines;        // padding lines in DOOR.CTL
    int iniKeys;         // padding keys in DROP.INI's DOORSYS section
    int otherKeys;       // padding keys in a section the run does not use
    int dropLines;       // lines in DOOR.SYS past its 52
};

// The same 12000 keys decide two cases: in a section not in use they cost nothing, in DOORSYS they
// overflow the heap and name DROP.INI in the notice.
const CrowdedCase kCrowdedCases[] = {
    {"nothing crowded", nullptr, 0, 0, 0, 0},
    {"another section is read past", nullptr, 0, 0, 12000, 0},
    {"a long DOOR.CTL", "DOOR.CTL", 6000, 0, 0, 0},
    {"a long section of DROP.INI", "DROP.INI", 0, 12000, 0, 0},
    {"a long drop file", "DOOR.SYS", 0, 0, 0, 30000},
};

TEST_F(DropFileTest, AFileCutShortByMemoryIsSaidOnTheScreenAndInTheLog) {
    // Gives the first of the 25 screen rows that starts with the notice, without its trailing
    // blanks, or empty text when there is none.
    auto NoticeRow = [] {
        for (int row = 1; row <= 25; ++row)
            if (TrimRight(ScreenRow(row)).rfind("Not enough memory to read ", 0) == 0) return TrimRight(ScreenRow(row));
        return std::string();
    };
    for (const CrowdedCase& c : kCrowdedCases) {
        Fresh();
        // The log's name comes ahead of the padding, so it is already stored when a long DOOR.CTL
        // runs out of memory and the notice can still be logged.
        std::string ctl = "LogFile DOOR.LOG\r\n";
        for (int i = 0; i < c.ctlLines; ++i) ctl += "Padding" + std::to_string(i) + " value\r\n";
        WriteFile("DOOR.CTL", ctl);
        CopySource("examples/DROP.INI");
        std::string ini;
        // This header repeats a section that the copied DROP.INI already has; keys under the
        // second one are stored as well, or this case would not crowd the heap.
        if (c.iniKeys > 0) ini += "\n[DOORSYS]\n";
        for (int i = 0; i < c.iniKeys; ++i) ini += "Key" + std::to_string(i) + "=Value\n";
        if (c.otherKeys > 0) ini += "\n[PADDING]\n";
        for (int i = 0; i < c.otherKeys; ++i) ini += "Key" + std::to_string(i) + "=Value\n";
        std::ofstream("DROP.INI", std::ios::app) << ini;
        CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS");
        std::string extra;
        for (int i = 0; i < c.dropLines; ++i) extra += "line " + std::to_string(i) + "\r\n";
        // Binary mode keeps CR LF as written. On a platform that turns LF into CR LF, text mode
        // would give CR CR LF, which counts as two lines.
        std::ofstream("DOOR.SYS", std::ios::app | std::ios::binary) << extra;
        DoorState.Node = 1;
        ReadControlSettings(MakeText("DOOR.CTL"));
        LoadDropFile();
        DoorLogMemoryNotices();  // as the start-up does next
        std::string notice = NoticeRow();
        std::vector<std::string> log = FileLines("DOOR.LOG");
        if (c.file == nullptr) {
            EXPECT_EQ(notice, "") << c.what;
            EXPECT_TRUE(log.empty()) << c.what;
            // In the second case Key1=Value really is in the file. Getting the fallback back, in
            // capitals, proves that the section was not stored.
            EXPECT_EQ(Str(DefGetString(MakeText("PADDING"), MakeText("Key1"), MakeText("none"))), "NONE") << c.what;
            continue;
        }
        std::string start = std::string("Not enough memory to read ") + c.file + ": it needs ";
        EXPECT_EQ(notice.rfind(start, 0), 0u) << c.what << ": " << notice;
        EXPECT_GT(std::atol(notice.c_str() + start.size()), 0) << c.what << ": " << notice;
        // " bytes more" is 11 characters long, so this compares exactly the end of the notice.
        EXPECT_EQ(notice.substr(notice.size() - 11), " bytes more") << c.what;
        ASSERT_FALSE(log.empty()) << c.what;
        // "YYYY-MM-DD HH:MM:SS Node N ", N the drop file's node once it was read.
        EXPECT_EQ(log[0].substr(20), std::string("Node ") + (c.dropLines > 0 ? "3 " : "1 ") + notice) << c.what;
        if (c.dropLines > 0) {
            // Exactly the lines not stored, each as its record and characters.
            std::size_t missing = 0;
            for (int i = DropLineCount() - 52; i < c.dropLines; ++i)
                missing += sizeof(DropLineEntry) + ("line " + std::to_string(i)).size();
            EXPECT_EQ(notice, start + std::to_string(missing) + " bytes more");
        }
        // Enter is queued before the logon starts, so its prompt finds a key waiting and the test
        // does not hang.
        ConsoleKeyPush(13);
        LocalLogon();
        EXPECT_EQ(NoticeRow(), notice) << c.what;
    }
}

// The texts alone come to 16893 characters, far more than the 4096-byte heap. Loading must stop at
// a whole line: the last one kept is complete and the number after it reads as empty.
TEST_F(DropFileTest, TooLargeForTheHeapKeepsTheLinesThatFit) {
    std::string file;
    for (int i = 1; i <= 2000; ++i) file += "line " + std::to_string(i) + "\r\n";
    WriteFile("DROP.DAT", file);
    HeapReset(4096);
    DropLoad(MakeText("DROP.DAT"));
    int kept = DropLineCount();
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 2000);
    EXPECT_EQ(Str(DropLine(1)), "line 1");
    EXPECT_EQ(Str(DropLine(static_cast<std::int16_t>(kept))), "line " + std::to_string(kept));
    EXPECT_EQ(Str(DropLine(static_cast<std::int16_t>(kept + 1))), "");
}

}  // namespace
