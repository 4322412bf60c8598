/*
 * Checks how program arguments end up in DoorState and CommandLine. A table pairs argument lists
 * with one field and the text it should hold after ParseCommandLine, and Field turns the field's
 * name into that text, so that numbers, flags and strings share one comparison. A parse leaves
 * fields that no switch names as they were, so the loop resets both structures before each row.
 * The help request ends the process, so it runs in a child whose exit handler inspects the screen
 * and reports on stderr, where the parent matches the report.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/config_fixture.h"
#include "door/door_state.h"
#include "platform/console.h"
#include "platform/host/console_host.h"
#include "support/help_screen.h"

namespace {

using namespace config_test;

// One DoorState field as text, by name, so that tables can name what they check.
std::string Field(const std::string& name) {
    const auto& d = DoorState;
    if (name == "ComPort") return std::to_string(d.ComPort);
    if (name == "Node") return std::to_string(d.Node);
    if (name == "LockedBaud") return std::to_string(d.LockedBaud);
    if (name == "Irq") return std::to_string(d.Irq);
    if (name == "ControlFile") return Str(d.ControlFile);
    if (name == "DropFile") return Str(d.DropFile);
    if (name == "BBSType") return Str(d.BBSType);
    if (name == "LocalMode") return std::to_string(d.LocalMode);
    if (name == "Fossil") return std::to_string(d.Fossil);
    if (name == "GraphicsMode") return std::to_string(d.GraphicsMode);
    if (name == "ForcedGraphics") return std::to_string(CommandLine.ForcedGraphics);
    if (name == "NodeGiven") return std::to_string(CommandLine.NodeGiven);
    // A misspelt field name in the table gives this text, which no row expects, so the row fails
    // rather than passing unnoticed.
    return "no such field";
}

struct ArgsCase {
    std::vector<std::string> args;
    const char* field;
    const char* expected;
};

// Numbers are cut to the width of their field: /C258 leaves 258 - 256 = 2, and the -1 of a
// non-number shows as 255 in ComPort and 65535 in Node. A value must be attached to its switch, so
// "/B", "9600" gives no speed. A bare /K keeps the default name while a bare /P empties the path.
// Texts are cut too: the 14 characters of ABCDEFGHIJ.CTL become 13.
const ArgsCase kArgsCases[] = {
    {{}, "ControlFile", "DOOR.CTL"},
    {{}, "Node", "1"},
    {{}, "NodeGiven", "0"},
    {{}, "ComPort", "0"},
    {{"/c2"}, "ComPort", "2"},
    {{"-C2"}, "ComPort", "2"},
    {{"xC2"}, "ComPort", "2"},
    {{"/C2", "/C3"}, "ComPort", "3"},
    {{"/Cx"}, "ComPort", "255"},
    {{"/C258"}, "ComPort", "2"},
    {{"/N0"}, "Node", "1"},
    {{"/N0"}, "NodeGiven", "1"},
    {{"/Nabc"}, "Node", "65535"},
    {{"/N7"}, "Node", "7"},
    {{"/B", "9600"}, "LockedBaud", "-1"},
    {{"/B19200"}, "LockedBaud", "19200"},
    {{"/K"}, "ControlFile", "DOOR.CTL"},
    {{"/KABCDEFGHIJ.CTL"}, "ControlFile", "ABCDEFGHIJ.CT"},
    {{"/Kmine.ctl"}, "ControlFile", "mine.ctl"},
    {{"/P"}, "DropFile", ""},
    {{"/PC:\\BBS\\"}, "DropFile", "C:\\BBS\\"},
    {{"/ddorinfo"}, "BBSType", "dorinfo"},
    {{"/DABCDEFGHIJKLMNOP"}, "BBSType", "ABCDEFGHIJKLM"},
    {{"/F"}, "Fossil", "1"},
    {{"/Fanything"}, "Fossil", "1"},
    {{"/L"}, "LocalMode", "1"},
    {{"/I5"}, "Irq", "5"},
    {{"/I$10"}, "Irq", "16"},
    {{"/R"}, "GraphicsMode", "4"},
    {{"/M"}, "GraphicsMode", "5"},
    {{"/A"}, "GraphicsMode", "2"},
    {{"/A"}, "ForcedGraphics", "2"},
    {{"/R", "/a"}, "ForcedGraphics", "2"},
    {{"/Z9", "/", "", "/C4"}, "ComPort", "4"},
};

class CommandLineTest : public ConfigTest {};

TEST_F(CommandLineTest, EachSwitchWritesItsField) {
    for (const auto& c : kArgsCases) {
        // Without both resets, the 1 left by the /F row would let the /Fanything row pass even if
        // that switch were ignored.
        DoorState = {};
        CommandLineReset();
        SetArgs(c.args);
        ParseCommandLine();
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(Field(c.field), c.expected) << shown << " " << c.field;
    }
}

TEST_F(CommandLineTest, FieldsNoSwitchNamesKeepTheirValues) {
    DoorState.LockedBaud = 2400;
    TextAssign(DoorState.DropFile, "C:\\X\\");
    DoorState.Node = 9;
    SetArgs({"/C1"});
    ParseCommandLine();
    EXPECT_EQ(DoorState.LockedBaud, 2400);
    EXPECT_EQ(Str(DoorState.DropFile), "C:\\X\\");
    // The fallback to 1 that turns /N0 into node 1 must not touch a node that is already set.
    EXPECT_EQ(DoorState.Node, 9);
}


// Cells written on a row: the help is written on a blue background, so
// written blanks show where the cleared screen's black ones do not.
int WrittenWidth(int row) {
    int width = 0;
    // Rows count from 1 but attrs from 0. The mask picks the background bits, and width keeps the
    // last coloured column, so uncoloured cells further left do not shorten it.
    for (int col = 0; col < kScreenColumns; ++col)
        if ((gConsole.attrs[row - 1][col] & 0x70) != 0) width = col + 1;
    return width;
}

// Runs at the exit of the death test's child: says on stderr whether the
// screen holds the help exactly, and whether /L was applied before /?.
void ReportHelpScreen() {
    bool same = true;
    for (int row = 1; row <= 16; ++row) {
        if (TrimRight(ScreenRow(row)) != kHelpScreen[row - 1]) {
            std::fprintf(stderr, "row %d differs: [%s]\n", row, TrimRight(ScreenRow(row)).c_str());
            same = false;
        }
        // Line 13 ends with five blanks; no other line has trailing ones.
        int width = static_cast<int>(std::strlen(kHelpScreen[row - 1])) + (row == 13 ? 5 : 0);
        // TrimRight hides trailing blanks from the text comparison above, so the coloured width is
        // what proves they were written.
        if (WrittenWidth(row) != width) {
            std::fprintf(stderr, "row %d is %d wide, not %d\n", row, WrittenWidth(row), width);
            same = false;
        }
    }
    if (!TrimRight(ScreenRow(17)).empty()) {
        std::fprintf(stderr, "row 17 not empty: [%s]\n", TrimRight(ScreenRow(17)).c_str());
        same = false;
    }
    std::fprintf(stderr, "%s local=%d\n", same ? "help screen exact" : "help screen wrong", DoorState.LocalMode);
}

TEST_F(CommandLineTest, HelpScreenIsExactAndEndsWithExitCodeZero) {
    // Switches before the help request are applied, those behind it never read.
    struct Case {
        std::vector<std::string> args;
        const char* report;
    };
    const Case cases[] = {
        {{"/?", "/L"}, "help screen exact local=0"},
        {{"/L", "/?"}, "help screen exact local=1"},
    };
    for (const Case& c : cases) {
        Fresh();
        TextAssign(DoorState.DoorName, "Sample Door");
        SetArgs(c.args);
        // The handler is registered first because ParseCommandLine does not return after /?.
        // Background 1 is the blue that WrittenWidth looks for. What the child changes never
        // reaches this process, so LocalMode has to travel in the report.
        EXPECT_EXIT(
            {
                std::atexit(ReportHelpScreen);
                ConsoleSetBack(1);
                ParseCommandLine();
            },
            ::testing::ExitedWithCode(0), c.report)
            << c.args[0] << " " << c.args[1];
    }
}

}  // namespace
