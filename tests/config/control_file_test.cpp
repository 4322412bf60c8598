/*
 * Exercises the control file reader at two levels: ReadControlSettings, which carries settings
 * into DoorState, and the store of keys and values that CtlLoad fills and CtlGetString and
 * CtlGetInt query. The tables first give a field a known value, as the command line would, and
 * then check whether a line replaces it. A filled store ignores later loads, so CtlReset has to
 * come before each new content.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/config_fixture.h"
#include "config/control_file.h"
#include "door/door_state.h"

namespace {

using namespace config_test;

class ControlFileTest : public ConfigTest {
protected:
    // Writes the control file and reads the settings from it.
    void ReadSettings(const std::string& content) {
        // Otherwise the store of the previous table row would stay in place and the new file would
        // have no effect.
        CtlReset();
        WriteFile("DOOR.CTL", content);
        ReadControlSettings(MakeText("DOOR.CTL"));
    }
};

struct ComPortCase {
    const char* file;
    int comPort;  // the command line left 9
};

// No file here contains a 9, so a 9 afterwards means that the line was not taken. The key ends at
// the first blank: a tab, "=" or comma does not separate it, and a leading blank spoils it. An
// extra blank before the number does no harm, but one behind it makes the value a non-number. -1
// counts as no number, $ marks hexadecimal, the last of repeated lines wins, and Ctrl-Z ends the
// file.
const ComPortCase kComPortCases[] = {
    {"ComPort 2\r\n", 2},
    {"comport 2\r\n", 2},
    {"COMPORT 2\r\n", 2},
    {"ComPort  2\r\n", 2},
    {"ComPort=2\r\n", 9},
    {"ComPort,2\r\n", 9},
    {"ComPort\t2\r\n", 9},
    {"ComPort 2 \r\n", 9},
    {"ComPort -1\r\n", 9},
    {"ComPort $03\r\n", 3},
    {"ComPort 2\r\nComPort 3\r\n", 3},
    {"ComPort 2\rComPort 4\r", 4},
    {";ComPort 2\r\n", 9},
    {"#ComPort 2\r\n", 9},
    {"%ComPort 2\r\n", 9},
    {" ;ComPort 2\r\n", 9},
    {" ComPort 2\r\n", 9},
    {"ComPort 2\r\n\x1A" "ComPort 3\r\n", 2},
};

TEST_F(ControlFileTest, ComPortLinesAsTheSyntaxReadsThem) {
    for (const auto& c : kComPortCases) {
        DoorState.ComPort = 9;
        ReadSettings(c.file);
        EXPECT_EQ(DoorState.ComPort, c.comPort) << '"' << c.file << '"';
    }
}

struct FossilCase {
    const char* value;
    bool fossil;  // /F left it on or off as 'before'
    bool before;
};

// Words match in any case, and a positive number means on. Values that are neither yes nor no
// leave the field alone, which is why -2 is tried from both states: it keeps true as well as
// false. The blank behind "YES " is enough to make it unknown.
const FossilCase kFossilCases[] = {
    {"yes", true, false},  {"on", true, false},   {"7", true, false},    {"T", true, false},
    {"no", false, true},   {"0", false, true},    {"OFF", false, true},  {"f", false, true},
    {"-2", true, true},    {"GR", true, true},    {"-2", false, false},  {"YES ", false, false},
    {"", true, true},      {"1", true, false},
};

TEST_F(ControlFileTest, FossilTakesYesNoWordsAndNumbers) {
    for (const auto& c : kFossilCases) {
        DoorState.Fossil = c.before;
        ReadSettings(std::string("FOSSIL ") + c.value + "\n");
        EXPECT_EQ(DoorState.Fossil, c.fossil) << '"' << c.value << "\" from " << c.before;
    }
}

TEST_F(ControlFileTest, MissingFileGivesTheDefaultsAndKeepsTheCommandLine) {
    DoorState.LockedBaud = 9600;
    DoorState.ComPort = 2;
    DoorState.Irq = 7;
    TextAssign(DoorState.DropFile, "C:\\BBS\\");
    TextAssign(DoorState.BBSType, "DORINFO");
    DoorState.Fossil = true;
    // With no file, the fields set above keep their values, while the settings checked below them,
    // which were not set here, receive their defaults.
    ReadControlSettings(MakeText("NOSUCH.CTL"));
    EXPECT_EQ(DoorState.LockedBaud, 9600);
    EXPECT_EQ(DoorState.ComPort, 2);
    EXPECT_EQ(DoorState.Irq, 7);
    EXPECT_EQ(Str(DoorState.DropFile), "C:\\BBS\\");
    EXPECT_EQ(Str(DoorState.BBSType), "DORINFO");
    EXPECT_TRUE(DoorState.Fossil);
    EXPECT_EQ(Str(DoorState.SysopFirst), "Orlo");
    EXPECT_EQ(Str(DoorState.SysopLast), "Sysop");
    EXPECT_EQ(Str(DoorState.Port), "0");
    EXPECT_EQ(DoorState.MaxTime, 0);
    EXPECT_EQ(Str(DoorState.BBSName), "Orlos BBS!");
}

TEST_F(ControlFileTest, EverySettingReachesItsField) {
    TextAssign(DoorState.DropFile, "/P");
    // The file says -1 for this one, which reads as no number, so 9600 must survive.
    DoorState.LockedBaud = 9600;
    ReadSettings(
        "DropFile\r\n"
        "LockedBaud -1\r\n"
        "SysopFirst Jane\r\n"
        "SysopLast Doe-Ray-Me-Fa-So-La-Ti-Do-And-Back\r\n"
        "BBSType ABCDEFGHIJKLMNOPQRST\r\n"
        "Irq 70000\r\n"
        "MaxTime 65537\r\n"
        "Port $2F8\r\n"
        "BBSName The Board  \r\n");
    EXPECT_EQ(Str(DoorState.DropFile), "");  // an empty value still counts
    EXPECT_EQ(DoorState.LockedBaud, 9600);
    EXPECT_EQ(Str(DoorState.SysopFirst), "Jane");
    // Cut to 30 characters, as the type below is cut to 13.
    EXPECT_EQ(Str(DoorState.SysopLast), "Doe-Ray-Me-Fa-So-La-Ti-Do-And-");
    EXPECT_EQ(Str(DoorState.BBSType), "ABCDEFGHIJKLM");
    EXPECT_EQ(DoorState.Irq, 4464);  // the low 16 bits of 70000
    // 65537 - 65536 = 1, the same 16-bit cut as for Irq.
    EXPECT_EQ(DoorState.MaxTime, 1);
    // Port is kept as text, so the hexadecimal form is not converted.
    EXPECT_EQ(Str(DoorState.Port), "$2F8");
    EXPECT_EQ(Str(DoorState.BBSName), "The Board  ");
}

TEST_F(ControlFileTest, KeysAndValuesAreCutToTheirWidths) {
    std::string key(45, 'K');
    std::string value(100, 'v');
    WriteFile("DOOR.CTL", key + " " + value + "\n");
    CtlLoad(MakeText("DOOR.CTL"));
    // The stored key was cut from 45 to 40 characters and the value from 100 to 80. The key asked
    // for is not cut, so the full 45 characters find nothing.
    EXPECT_EQ(Str(CtlGetString(KitText(std::string(40, 'k')), String())), std::string(80, 'v'));
    EXPECT_EQ(Str(CtlGetString(KitText(key), MakeText("none"))), "none");
}

TEST_F(ControlFileTest, LoadsOnceAndKeepsTheFirstStore) {
    WriteFile("A.CTL", "BBSName First\n");
    WriteFile("B.CTL", "BBSName Second\n");
    CtlLoad(MakeText("A.CTL"));
    CtlLoad(MakeText("B.CTL"));
    EXPECT_EQ(Str(CtlGetString("BBSName", "none")), "First");
}

TEST_F(ControlFileTest, MemoryRunningOutKeepsTheEntriesRead) {
    std::string file;
    for (int i = 0; i < 100; ++i) file += "Key" + std::to_string(i) + " " + std::to_string(i) + "\n";
    WriteFile("DOOR.CTL", file);
    // The heap shrinks just before the load, so that it runs out partway through the 100 lines. No
    // entry holds -5, so that default cannot be mistaken for the 0 of Key0.
    HeapReset(1024);  // a few entries' worth
    CtlLoad(MakeText("DOOR.CTL"));
    EXPECT_EQ(CtlGetInt("Key0", -5), 0);
    EXPECT_EQ(CtlGetInt("Key1", -5), 1);
    EXPECT_EQ(CtlGetInt("Key99", -5), -5);
}

TEST_F(ControlFileTest, IntLookupGivesTheDefaultForNonNumbers) {
    // C has a key without a value, and 12x is rejected whole rather than read as 12. A plus sign
    // is accepted.
    WriteFile("DOOR.CTL", "A 12\nB 12x\nC\nD -1\nE +4\nF -5\n");
    CtlLoad(MakeText("DOOR.CTL"));
    EXPECT_EQ(CtlGetInt("a", 5), 12);
    EXPECT_EQ(CtlGetInt("B", 5), 5);
    EXPECT_EQ(CtlGetInt("C", 5), 5);
    EXPECT_EQ(CtlGetInt("D", 5), 5);
    EXPECT_EQ(CtlGetInt("E", 5), 4);
    EXPECT_EQ(CtlGetInt("F", 5), -5);  // only -1 stands for "no number"
    EXPECT_EQ(CtlGetInt("Z", 5), 5);
}

}  // namespace
