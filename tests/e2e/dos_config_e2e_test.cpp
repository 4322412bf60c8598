// Every drop-file fixture of the suite, with the shipped DOOR.CTL and
// DROP.INI, read on DOSBox by the DOS build's readers: the fields must be
// those the Linux build reads from the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "config/config_fixture.h"
#include "platform/files.h"
#include "support/config_fields.h"
#include "support/dosbox_harness.h"

namespace {

using namespace config_test;

// Both tests run a DOS program once in DOSBox, then do the same reading in this process with the
// Linux build's code and compare the two results byte for byte. For the drop files, AllFixtures
// pairs each fixture folder with its format, the first loop lays out one DOS folder per fixture
// and queues its commands, and the second loop loads the same files here. The index i ties the
// halves together: folder F3 belongs to fixtures[3] in both loops, so the list must not change
// between them.
struct FormatType {
    const char* prefix;  // of the fixture's folder
    const char* type;
};
constexpr FormatType kTypes[] = {
    {"doorsys", "DOORSYS"}, {"dorinfo", "DORINFO"}, {"door32", "DOOR32"}, {"sfdoors", "SFDOORS"}};

struct Fixture {
    std::string variant, file, type;
};

// A directory is listed in no particular order, so the result is sorted by folder name to keep the
// numbering steady. Each folder is expected to hold a single file; with several, the last one
// listed would win.
std::vector<Fixture> AllFixtures() {
    std::vector<Fixture> all;
    for (const auto& dir : std::filesystem::directory_iterator(std::string(DOORKIT_SOURCE_DIR) + "/tests/config/fixtures")) {
        Fixture f;
        f.variant = dir.path().filename().string();
        for (const auto& file : std::filesystem::directory_iterator(dir.path())) f.file = file.path().filename().string();
        // rfind with position 0 can match only at the start, so this asks whether the folder's
        // name begins with the prefix. A folder that matches none keeps an empty type.
        for (FormatType t : kTypes)
            if (f.variant.rfind(t.prefix, 0) == 0) f.type = t.type;
        all.push_back(f);
    }
    std::sort(all.begin(), all.end(), [](const Fixture& a, const Fixture& b) { return a.variant < b.variant; });
    return all;
}

using DosConfigTest = ConfigTest;

TEST_F(DosConfigTest, EveryFixtureLoadsTheSameOnDos) {
    std::vector<Fixture> fixtures = AllFixtures();
    // The exact count makes a fixture that was added or lost show up here, where the loops below
    // would simply run over whatever was found.
    ASSERT_EQ(fixtures.size(), 10u);

    std::string drive = MakeDosDrive();
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        // Short folder names: DOS sees eight characters.
        std::filesystem::path folder = std::filesystem::path(drive) / ("F" + std::to_string(i));
        std::filesystem::create_directories(folder);
        for (const char* shipped : {"examples/DOOR.CTL", "examples/DROP.INI"})
            std::filesystem::copy_file(std::filesystem::path(DOORKIT_SOURCE_DIR) / shipped,
                                       folder / std::filesystem::path(shipped).filename());
        std::filesystem::copy_file(std::filesystem::path(DOORKIT_SOURCE_DIR) / "tests/config/fixtures" /
                                       fixtures[i].variant / fixtures[i].file,
                                   folder / fixtures[i].file);
        // The program is called from the drive's root while the fixture's folder is current, so
        // the bare name FIELDS.TXT lands in that folder, as in \F0\FIELDS.TXT for the first.
        commands.push_back("CD \\F" + std::to_string(i));
        commands.push_back("\\FIELDS " + fixtures[i].type + " FIELDS.TXT");
    }
    ASSERT_TRUE(RunDosBox(drive, commands)) << ReadWholeFile(drive + "/dosbox.log");

    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(fixtures[i].variant);
        Fresh();
        CopySource("examples/DOOR.CTL");
        CopySource("examples/DROP.INI");
        CopySource("tests/config/fixtures/" + fixtures[i].variant + "/" + fixtures[i].file);
        ConfigFieldsLoad(fixtures[i].type.c_str());
        std::string expected;
        // One line per field in index order, each ended by CR LF; the whole file is compared, so a
        // missing or extra line fails too.
        for (int f = 0; f < kConfigFieldCount; ++f) expected += Str(ConfigFieldLine(f)) + "\r\n";
        EXPECT_EQ(ReadWholeFile(drive + "/F" + std::to_string(i) + "/FIELDS.TXT"), expected);
    }
    std::filesystem::remove_all(drive);
}

}  // namespace

namespace {

// Line ends of every kind, an empty line, a line past 255 characters, and
// a Ctrl-Z with bytes after it.
const std::string kMixedLines = "one\r\ntwo\nthree\rfour\r\r\n\n" + std::string(300, 'x') + "\nlast\x1a" + "after\r\n";

TEST(DosTextFiles, LinesReadAsOnLinux) {
    std::string drive = MakeDosDrive();
    {
        // The inner block closes the stream, so the file is completely written before DOSBox reads
        // it.
        std::ofstream out(drive + "/MIXED.TXT", std::ios::binary);
        out << kMixedLines;
    }
    ASSERT_TRUE(RunDosBox(drive, {"LINES MIXED.TXT OUT.TXT"})) << ReadWholeFile(drive + "/dosbox.log");

    TextFile in;
    std::string path = drive + "/MIXED.TXT";
    ASSERT_TRUE(TextFileOpen(in, MakeText(path.c_str())));
    std::string expected;
    while (!TextFileEnd(in)) {
        String line = TextFileReadLine(in);
        expected += std::string(line.chars, line.length) + "\r\n";
    }
    TextFileClose(in);
    // Traced through the input: CR LF, LF and a lone CR each end one line. After "four" a CR ends
    // it, the CR LF that follows gives one empty line and the last LF another. Of the 300 x's the
    // first 255 are kept and the rest dropped, and Ctrl-Z ends the text after "last". Checking
    // against this literal first keeps the comparison below from passing when both builds are
    // wrong alike.
    EXPECT_EQ(expected, "one\r\ntwo\r\nthree\r\nfour\r\n\r\n\r\n" + std::string(255, 'x') + "\r\nlast\r\n");
    EXPECT_EQ(ReadWholeFile(drive + "/OUT.TXT"), expected);
    std::filesystem::remove_all(drive);
}

}  // namespace
