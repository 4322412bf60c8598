// Control files, definitions and drop files that are no such thing: the door
// still starts, local, with the defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/config_fixture.h"
#include "config/drop_file.h"
#include "door/door_state.h"
#include "door/startup.h"
#include "platform/host/console_host.h"

namespace {

using namespace config_test;

// Bytes of every value but Ctrl-Z (which would end the file early), from a
// fixed sequence so that a failure can be repeated.
std::string BinaryBytes(std::size_t count) {
    std::string out;
    out.reserve(count);
    std::uint32_t x = 12345;
    while (out.size() < count) {
        x = x * 1103515245u + 12345u;
        char c = static_cast<char>((x >> 16) & 0xFF);
        if (c != '\x1A') out += c;
    }
    return out;
}

std::string Repeat(const std::string& line, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + line.size());
    while (out.size() < bytes) out += line;
    return out;
}

struct BadInput {
    const char* name;
    std::string (*make)();
    bool fillsHeap;  // as a control file, its entries take all the heap
};

const BadInput kBadInputs[] = {
    {"empty", [] { return std::string(); }, false},
    {"binary", [] { return BinaryBytes(64 * 1024); }, false},
    {"nuls", [] { return std::string(4096, '\0') + "\n" + std::string(300, '\0') + "\r\n"; }, false},
    {"ten megabytes", [] { return Repeat(std::string(79, 'x') + "\r\n", 10 * 1024 * 1024); }, true},
    {"300-character lines", [] { return Repeat(std::string(300, 'y') + "\n", 300 * 50); }, false},
    {"comments only", [] { return std::string(";a\r\n#b\r\n%c\r\n;ComPort 2\r\n"); }, false},
    {"Ctrl-Z first", [] { return std::string("\x1A" "BBSName X\r\n[DOORSYS]\r\nFirstName=1\r\n"); }, false},
};

const char* const kRoles[] = {"DOOR.CTL", "DROP.INI", "DOOR.SYS"};

class BadInputTest : public ConfigTest {};

TEST_F(BadInputTest, EveryBadFileStartsTheDoorLocalWithTheDefaults) {
    for (const auto& input : kBadInputs) {
        std::string bytes = input.make();
        for (const char* role : kRoles) {
            Fresh();
            CopySource("examples/DROP.INI");
            CopySource("tests/config/fixtures/doorsys52-local/DOOR.SYS");
            WriteFile(role, bytes);
            ConsoleKeyPush(13);  // for the logon, where the drop file gave no name
            DoorStartSequence();
            SCOPED_TRACE(std::string(input.name) + " as " + role);
            EXPECT_TRUE(DoorState.LocalMode);
            EXPECT_EQ(Str(DoorState.SysopFirst), "Orlo");
            EXPECT_EQ(Str(DoorState.BBSName), "Orlos BBS!");
            EXPECT_EQ(Str(DoorState.Port), "0");
            EXPECT_EQ(Str(DoorState.BBSType), "DOORSYS");
            EXPECT_LE(DropLineCount(), kDropLinesMax);
            if (std::string(role) != "DOOR.SYS") {
                // The drop file itself was sound: its caller is logged on,
                // unless the definitions were lost and the sysop logs on.
                bool defsLost = std::string(role) == "DROP.INI" || input.fillsHeap;
                EXPECT_EQ(Str(DoorState.UserLastName), defsLost ? "Sysop" : "LOCKE");
            }
        }
    }
}

TEST_F(BadInputTest, CarriageReturnsAloneEndLinesInEveryFile) {
    auto crOnly = [](std::string s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == '\n' && i > 0 && s[i - 1] == '\r')) out += s[i] == '\n' ? '\r' : s[i];
        return out;
    };
    CopySource("examples/DROP.INI", "SOURCE.INI");
    CopySource("tests/config/fixtures/doorsys52-remote/DOOR.SYS", "SOURCE.SYS");
    std::ifstream ini(dir_ / "SOURCE.INI", std::ios::binary);
    std::ifstream sys(dir_ / "SOURCE.SYS", std::ios::binary);
    WriteFile("DROP.INI", crOnly(std::string(std::istreambuf_iterator<char>(ini), {})));
    WriteFile("DOOR.SYS", crOnly(std::string(std::istreambuf_iterator<char>(sys), {})));
    WriteFile("DOOR.CTL", "SysopFirst Jo\rBBSName Cr Board\r");
    SetArgs({"/L"});
    DoorStartSequence();
    EXPECT_EQ(Str(DoorState.SysopFirst), "Jo");
    EXPECT_EQ(Str(DoorState.BBSName), "Cr Board");
    EXPECT_EQ(Str(DoorState.UserFirstName), "JOHN");
    EXPECT_EQ(Str(DoorState.CityState), "Portland, OR");
    EXPECT_EQ(DoorState.BaudRate, 28800);
    EXPECT_EQ(DoorState.MinutesLeft, 45);
}

TEST_F(BadInputTest, MissingLinesReadAsEmpty) {
    CopySource("examples/DROP.INI");
    WriteFile("DOOR.SYS", "COM2:\r\n14400\r\n8\r\n");  // a DOOR.SYS cut after line 3
    TextAssign(DoorState.BBSType, "DOORSYS");
    LoadDropFile();
    EXPECT_EQ(DoorState.BaudRate, 14400);
    EXPECT_EQ(DoorState.ComPort, 2);
    EXPECT_EQ(DoorState.GraphicsMode, 1);
    EXPECT_EQ(Str(DoorState.CityState), "");
    // A caller with a speed and a port: not local, whatever lines are missing.
    EXPECT_FALSE(DoorState.LocalMode);
    EXPECT_EQ(Str(DoorState.UserFirstName), "");
}

}  // namespace
