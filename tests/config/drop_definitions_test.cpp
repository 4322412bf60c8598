#include <gtest/gtest.h>

#include <string>

#include "config/config_fixture.h"
#include "config/drop_definitions.h"
#include "platform/memory.h"

namespace {

using namespace config_test;

class DropDefinitionsTest : public ConfigTest {
protected:
    // A load as at program start: empty store, no current section.
    std::uint8_t Load(const std::string& content) {
        DefFree();
        DefReset();
        WriteFile("DROP.INI", content);
        return DefLoad(MakeText("DROP.INI"));
    }
    static std::string Get(const char* section, const char* key, const char* fallback = "default") {
        return Str(DefGetString(MakeText(section), MakeText(key), MakeText(fallback)));
    }
    static std::int32_t GetInt(const char* section, const char* key) {
        return DefGetInt(MakeText(section), MakeText(key), 99);
    }
};

struct LookupCase {
    const char* file;
    const char* section;
    const char* key;
    const char* value;  // "DEFAULT" when nothing is found
};

const LookupCase kLookupCases[] = {
    {"[doorsys]\nFirstName=7\n", "DOORSYS", "firstname", "7"},
    {"[DOORSYS]\nfirstname=7\n", "doorsys", "FIRSTNAME", "7"},
    {"[DOORSYS] \nFirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS] \nFirstName=7\n", "DOORSYS]", "FirstName", "7"},
    {"[DOORSYS]x\nFirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS\nFirstName=7\n", "DOORSY", "FirstName", "7"},
    {"[DOORSYS]\nFirstName = 7\n", "DOORSYS", "FirstName", "7"},
    {"[DOORSYS]\nFirst Name=7\n", "DOORSYS", "First Name", "7"},
    {"[DOORSYS]\nFirst Name=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\nFirstName=7\t \n", "DOORSYS", "FirstName", "7"},
    {"[DOORSYS]\nFirstName=7 \t\n", "DOORSYS", "FirstName", "7 "},
    {"[DOORSYS]\nFirstName \t =\t 7\n", "DOORSYS", "FirstName ", " 7"},
    {"[DOORSYS]\nFirstName \t =\t 7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n \t FirstName=7\n", "DOORSYS", " FirstName", "7"},
    {"[DOORSYS]\n\t FirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\nDosName=door.sys\n", "DOORSYS", "DosName", "door.sys"},
    {"[DOORSYS]\nDosName=A=B\n", "DOORSYS", "DosName", "A=B"},
    {"[DOORSYS]\nFirstName=\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n=7\n", "DOORSYS", "", "DEFAULT"},
    {"[DOORSYS]\nFirstName=7\nFirstName=8\n", "DOORSYS", "FirstName", "8"},
    {"[DOORSYS]\nFirstName=7\n[DOORSYS]\nFirstName=9\n", "DOORSYS", "FirstName", "9"},
    {"FirstName=7\n[DOORSYS]\n", "", "FirstName", "DEFAULT"},
    {"FirstName=7\n[DOORSYS]\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n[]\nFirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n[\nFirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n[\nFirstName=7\n", "", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n\n\r\n   \nFirstName=7\n", "DOORSYS", "FirstName", "7"},
    {"[DOORSYS]\n;FirstName=7\n#LastName=8\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\n  ;FirstName=7\n", "DOORSYS", "FirstName", "DEFAULT"},
    {"[DOORSYS]\rFirstName=7\r", "DOORSYS", "FirstName", "7"},
    {"[A]\nK=1\n[B]\nK=2\n", "A", "K", "1"},
    {"[A]\nAbcdefghijklmnopqrstuvwxyz0123456789=5\n", "A", "Abcdefghijklmnopqrstuvwxyz0123456789", "DEFAULT"},
    {"[A]\nAbcdefghijklmnopqrstuvwxyz012345=5\n", "A", "Abcdefghijklmnopqrstuvwxyz0123456789", "5"},
    {"[A]\nNoEqualsHere\nK=1\n", "A", "K", "1"},
};

TEST_F(DropDefinitionsTest, LinesAreStrippedAndClassifiedAsWritten) {
    for (const auto& c : kLookupCases) {
        EXPECT_EQ(Load(c.file), kDefLoaded) << c.file;
        EXPECT_EQ(Get(c.section, c.key, "DEFAULT"), c.value) << '"' << c.file << "\" [" << c.section << "] " << c.key;
    }
}

TEST_F(DropDefinitionsTest, SectionOfTheLastHeaderCarriesIntoTheNextLoad) {
    Load("[S]\nA=1\n[T]\n");
    WriteFile("MORE.INI", "B=2\n[U]\nC=3\n");
    EXPECT_EQ(DefLoad(MakeText("MORE.INI")), kDefLoaded);
    EXPECT_EQ(GetInt("S", "A"), 1);  // the first file's entries stay
    EXPECT_EQ(GetInt("T", "B"), 2);
    EXPECT_EQ(GetInt("U", "C"), 3);
}

TEST_F(DropDefinitionsTest, IntLookupReadsNonNumbersAsMinusOne) {
    Load("[S]\nA=7\nB=7 \t\nC=x\n");
    EXPECT_EQ(GetInt("S", "A"), 7);
    EXPECT_EQ(GetInt("S", "B"), -1);
    EXPECT_EQ(GetInt("S", "C"), -1);
    EXPECT_EQ(GetInt("S", "D"), 99);
}

TEST_F(DropDefinitionsTest, MissingFileLeavesTheStoreAndUpperCasesTheDefault) {
    Load("[S]\nA=7\n");
    EXPECT_EQ(DefLoad(MakeText("NOSUCH.INI")), kDefNoFile);
    EXPECT_EQ(GetInt("S", "A"), 7);
    EXPECT_EQ(Get("S", "DosName", "door.sys"), "DOOR.SYS");
}

TEST_F(DropDefinitionsTest, FreeGivesEveryBlockBack) {
    std::size_t before = HeapMaxAvail();
    Load("[S]\nA=7\nB=8\n[T]\nA=9\n");
    EXPECT_LT(HeapMaxAvail(), before);
    DefFree();
    EXPECT_EQ(HeapMaxAvail(), before);
    EXPECT_EQ(GetInt("S", "A"), 99);
}

TEST_F(DropDefinitionsTest, AHugeFileLoadsAndFreesInOnePass) {
    // 400,000 definitions in a 32 MiB heap: a store whose every append or free
    // walked what it already held would need minutes for this.
    constexpr int kLines = 400000;
    std::string file = "[BIG]\n";
    file.reserve(kLines * 24);
    for (int i = 0; i < kLines; ++i) file += "K" + std::to_string(i % 1000) + "=" + std::to_string(i) + "\n";
    WriteFile("DROP.INI", file);
    HeapReset(32 * 1024 * 1024);
    std::size_t before = HeapMaxAvail();
    EXPECT_EQ(DefLoad(MakeText("DROP.INI")), kDefLoaded);
    EXPECT_EQ(GetInt("BIG", "K0"), kLines - 1000);  // the last line for a key wins
    EXPECT_EQ(GetInt("BIG", "K999"), kLines - 1);
    DefFree();
    EXPECT_EQ(HeapMaxAvail(), before);
}

TEST_F(DropDefinitionsTest, NeedRoundsEachTextToParagraphs) {
    EXPECT_EQ(DefEntryNeed(0, 0), 16u + 16u + 32u);
    EXPECT_EQ(DefEntryNeed(14, 15), 16u + 32u + 32u);
    EXPECT_EQ(DefEntryNeed(3, 240), 16u + 256u + 32u);
}

struct MemoryCase {
    const char* what;
    std::size_t arena;         // HeapReset size; the largest block is 16 less
    const char* before;        // lines between the header and K
    std::size_t valueLength;   // K's value
    std::uint8_t result;
    bool found;                // K is defined afterwards
};

// need = g(k + 1) + g(v + 1) + 32, weighed only below a 300-byte block.
const MemoryCase kMemoryCases[] = {
    // need 304 > 288, though the entry itself (259 bytes) would fit
    {"weighed and refused", 304, "", 241, kDefMemoryShort, false},
    {"weighed and taken", 304, "", 201, kDefLoaded, true},
    // need 304 again, but a 304-byte block is not weighed
    {"large enough not to weigh", 320, "", 241, kDefLoaded, true},
    // a line without "=" is weighed as an empty key and value: need 64
    {"line without equals", 64, "NoEquals\n", 1, kDefMemoryShort, false},
    {"line without equals fits", 96, "NoEquals\n", 1, kDefLoaded, true},
};

TEST_F(DropDefinitionsTest, LowMemoryWeighsEachLineBeforeStoringIt) {
    for (const auto& c : kMemoryCases) {
        Fresh();
        WriteFile("DROP.INI", std::string("[S]\n") + c.before + "K=" + std::string(c.valueLength, 'v') + "\n");
        HeapReset(c.arena);
        EXPECT_EQ(DefLoad(MakeText("DROP.INI")), c.result) << c.what;
        EXPECT_EQ(Get("S", "K", "none") != "NONE", c.found) << c.what;
    }
}

TEST_F(DropDefinitionsTest, ShortMemoryStopsTheReadingWithTwo) {
    // A 304-byte arena: its largest free block is 288, below 300.
    std::string big(240, 'v');
    WriteFile("DROP.INI", "[S]\nA=1\nK=" + big + "\nB=2\n");
    HeapReset(304);
    EXPECT_EQ(DefLoad(MakeText("DROP.INI")), kDefMemoryShort);
    EXPECT_EQ(GetInt("S", "A"), 1);  // read before memory ran short
    EXPECT_EQ(GetInt("S", "B"), 99);
}

TEST_F(DropDefinitionsTest, AllocationFailureAboveTheThresholdAlsoStops) {
    // The largest block passes 300, so the weighing is skipped, but an entry
    // with a long section, key and value does not fit in it.
    std::string section(200, 'S');
    std::string value(230, 'v');
    WriteFile("DROP.INI", "[" + section + "]\n" + std::string(20, 'K') + "=" + value + "\n");
    HeapReset(480);
    ASSERT_GE(HeapMaxAvail(), 300u);
    EXPECT_EQ(DefLoad(MakeText("DROP.INI")), kDefMemoryShort);
}

}  // namespace
