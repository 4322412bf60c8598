/*
 * Pins down the text and number helpers at their edges: parsing, formatting, upper-casing,
 * padding, bounded assignment and narrowing. The parsing and number-padding cases run from tables
 * whose failure messages print the input, and the tests share no mutable state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/helpers.h"

namespace {

struct TextToIntCase {
    const char* text;
    std::int32_t value;
};

// Leading blanks are skipped and "$" after the sign starts hexadecimal, so "-$10" is -16. Refused
// text gives -1, including a trailing blank, a leading tab and values just past either 32-bit
// limit.
constexpr TextToIntCase kTextToIntCases[] = {
    {"42", 42},
    {"   42", 42},
    {"+7", 7},
    {"-20", -20},
    {"0", 0},
    {"$1F", 31},
    {"$1f", 31},
    {"-$10", -16},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", -1},
    {"-2147483649", -1},
    {"99999999999999999999", -1},
    {"", -1},
    {"   ", -1},
    {"42 ", -1},
    {"4 2", -1},
    {"+", -1},
    {"-", -1},
    {"$", -1},
    {"$G", -1},
    {"12abc", -1},
    {"\t42", -1},
    {"0x10", -1},
};

TEST(TextToInt, AcceptsOnlyTheStatedForms) {
    for (const auto& c : kTextToIntCases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntToText, WritesPlainDecimal) {
    EXPECT_TRUE(TextEquals(IntToText(0), "0"));
    EXPECT_TRUE(TextEquals(IntToText(-20), "-20"));
    EXPECT_TRUE(TextEquals(IntToText(65535), "65535"));
    // The lowest value has no positive counterpart in 32 bits, so negating it before writing the
    // digits would overflow.
    EXPECT_TRUE(TextEquals(IntToText(INT32_MIN), "-2147483648"));
    EXPECT_TRUE(TextEquals(IntToText(INT32_MAX), "2147483647"));
}

TEST(UpperText, ChangesOnlyAtoZ) {
    // "{", "`" and "@" are the direct neighbours of the letter ranges, and the last two bytes lie
    // above 127, where a signed char is negative.
    Text<20> t = MakeText<20>("abz{`@AZ\x81\xe9");
    EXPECT_TRUE(TextEquals(UpperText(t), "ABZ{`@AZ\x81\xe9"));
}

TEST(PadRight, FillsToWidthAndLeavesLongerTexts) {
    EXPECT_TRUE(TextEquals(PadRight(MakeText("/A"), 5, ' '), "/A   "));
    EXPECT_TRUE(TextEquals(PadRight(MakeText("abcdef"), 3, ' '), "abcdef"));
}

TEST(PadLeft, PutsTheFillInFrontAndNumbersAlignRight) {
    EXPECT_TRUE(TextEquals(PadLeft(MakeText<10>("ab"), 5, '.'), "...ab"));
    EXPECT_TRUE(TextEquals(PadLeft(MakeText<10>("abcdef"), 3, '.'), "abcdef"));
    EXPECT_TRUE(TextEquals(PadLeft(MakeText<4>("ab"), 9, '.'), "..ab"));  // held to the text's room, the text kept
}

// The width counts the sign: -42 in 6 gets three zeros. A number wider than the field is written
// whole.
TEST(PadNumber, ZerosGoAfterTheSignAndBlanksBeforeIt) {
    const struct {
        std::int32_t n;
        int width;
        char fill;
        const char* padded;
    } cases[] = {
        {42, 6, ' ', "    42"},
        {-42, 6, ' ', "   -42"},
        {-42, 6, '0', "-00042"},
        {42, 6, '0', "000042"},
        {-42, 3, '0', "-42"},
        {123456, 3, ' ', "123456"},
        {INT32_MIN, 12, ' ', " -2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(TextEquals(PadNumber(c.n, c.width, c.fill), c.padded))
            << c.n << " in " << c.width << " with '" << c.fill << "'";
}

TEST(Text, AssignmentAndConcatenationKeepTheFirstCharactersThatFit) {
    Text<30> name;
    TextAssign(name, "0123456789012345678901234567890123456789");
    EXPECT_EQ(name.length, 30);
    EXPECT_TRUE(TextEquals(name, "012345678901234567890123456789"));
    // Exactly at capacity, so nothing is cut.
    TextAssign(name, "exactly thirty characters long");
    EXPECT_EQ(name.length, 30);

    String s;
    // The last 45 appends find the string full and are dropped.
    for (int i = 0; i < 300; ++i) TextAppendChar(s, 'x');
    EXPECT_EQ(s.length, 255);
    String joined = TextJoin(s, "more");
    EXPECT_EQ(joined.length, 255);
}

// Values wrap modulo the field's range: 258 - 256 = 2, 65536 - 20 = 65516, 70000 - 65536 = 4464.
TEST(KeepLowBits, NarrowsLikeAnAssignmentToAField) {
    EXPECT_EQ(KeepLowBits<std::uint8_t>(-1), 255);
    EXPECT_EQ(KeepLowBits<std::uint8_t>(258), 2);
    EXPECT_EQ(KeepLowBits<std::uint16_t>(-20), 65516);
    EXPECT_EQ(KeepLowBits<std::int16_t>(65535), -1);
    EXPECT_EQ(KeepLowBits<std::int16_t>(70000), 4464);
}

}  // namespace
