// The PC character set against Unicode, both ways, and the stand-ins for
// terminals without Unicode.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/cp437.h"

namespace {

TEST(Cp437, GlyphsAsUtf8) {
    struct Case {
        int byte;
        const char* utf8;
    };
    for (Case c : {Case{0, " "}, Case{1, "\u263A"}, Case{'A', "A"}, Case{127, "\u2302"}, Case{130, "\u00E9"},
                   Case{179, "\u2502"}, Case{201, "\u2554"}, Case{219, "\u2588"}, Case{255, "\u00A0"}}) {
        EXPECT_EQ(std::string(Cp437ToUtf8(static_cast<std::uint8_t>(c.byte))), c.utf8) << c.byte;
    }
}

TEST(Cp437, EveryCharacterFrom32RoundTrips) {
    for (int b = 32; b < 256; ++b) {
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << b;
    }
}

TEST(Cp437, TypedCodePoints) {
    struct Case {
        char32_t code;
        int byte;
    };
    for (Case c : {Case{U'é', 130}, Case{U'│', 179}, Case{U'β', 225}, Case{U'ß', 225}, Case{U'\u2126', 234},
                   // The pictures of control codes are no keys: ♪ would be Enter, ← Esc.
                   Case{U'♪', -1}, Case{U'←', -1}, Case{U'☺', -1}, Case{U'€', -1}, Case{U'\U0001F600', -1}}) {
        EXPECT_EQ(UnicodeToCp437(c.code), c.byte) << static_cast<long>(c.code);
    }
}

TEST(Cp437, StandInsWithoutUnicode) {
    EXPECT_EQ(Cp437AcsLetter(179), 'x');
    EXPECT_EQ(Cp437AcsLetter(186), 'x');
    EXPECT_EQ(Cp437AcsLetter(196), 'q');
    EXPECT_EQ(Cp437AcsLetter(218), 'l');
    EXPECT_EQ(Cp437AcsLetter(219), '0');
    EXPECT_EQ(Cp437AcsLetter('A'), 0);
    EXPECT_EQ(Cp437AcsLetter(130), 0);
    EXPECT_EQ(Cp437Ascii(130), 'e');
    EXPECT_EQ(Cp437Ascii('A'), 'A');
    EXPECT_EQ(Cp437Ascii(0), ' ');
    EXPECT_EQ(Cp437Ascii(196), '-');
    // Every line and block character has a stand-in that is no question mark.
    for (int b = 176; b <= 223; ++b) {
        EXPECT_NE(Cp437AcsLetter(static_cast<std::uint8_t>(b)), 0) << b;
        EXPECT_NE(Cp437Ascii(static_cast<std::uint8_t>(b)), '?') << b;
    }
}

}  // namespace
