// The PC character set against Unicode: tables built at compile time from
// the one glyph table in the header.
#include "platform/host/cp437.h"

#include <algorithm>
#include <array>

namespace {

struct Utf8Glyphs {
    char bytes[256][4];  // every glyph is below U+10000: at most 3 bytes and the NUL
};

// The UTF-8 form of every glyph.
constexpr Utf8Glyphs MakeUtf8Glyphs() {
    Utf8Glyphs g{};
    for (int i = 0; i < 256; ++i) {
        char32_t c = kCp437Unicode[i];
        char* out = g.bytes[i];
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return g;
}

constexpr Utf8Glyphs kUtf8Glyphs = MakeUtf8Glyphs();

struct CodeToByte {
    char32_t code;
    std::uint8_t byte;
};

// Code points people type for a PC glyph that has another in the table.
constexpr CodeToByte kInputAliases[] = {
    {0x03B2, 0xE1},  // β for ß
    {0x2126, 0xEA},  // Ohm sign for Ω
    {0x2205, 0xED},  // empty set for φ
    {0x2208, 0xEE},  // element of for ε
    {0x2211, 0xE4},  // n-ary sum for Σ
};

constexpr int kInputCodes = (256 - 32) + static_cast<int>(std::size(kInputAliases));

// Code point to PC character for 32-255 and the aliases, sorted for a binary search.
constexpr std::array<CodeToByte, kInputCodes> MakeInputTable() {
    std::array<CodeToByte, kInputCodes> t{};
    int n = 0;
    for (int i = 32; i < 256; ++i)
        t[static_cast<std::size_t>(n++)] = {kCp437Unicode[i], static_cast<std::uint8_t>(i)};
    for (CodeToByte a : kInputAliases) t[static_cast<std::size_t>(n++)] = a;
    std::sort(t.begin(), t.end(), [](CodeToByte a, CodeToByte b) { return a.code < b.code || (a.code == b.code && a.byte < b.byte); });
    return t;
}

constexpr std::array<CodeToByte, kInputCodes> kInputTable = MakeInputTable();

struct ByteToLetter {
    std::uint8_t byte;
    char letter;
};

// PC characters drawn with the terminal's line-drawing set (acsc letters):
// double lines fall back to the single ones.
constexpr ByteToLetter kAcsLetters[] = {
    {0xB3, 'x'}, {0xBA, 'x'},                              // vertical lines
    {0xC4, 'q'}, {0xCD, 'q'},                              // horizontal lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},    // upper left corners
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},    // upper right corners
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},    // lower left corners
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},    // lower right corners
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},    // tees pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},    // tees pointing left
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},    // tees pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},    // tees pointing down
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},    // crossings
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},                 // shades
    {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'},  // blocks
    {0xFE, '~'}, {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'},    // bullets
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},
    {0x04, '`'},                                           // diamond
    {0x1B, ','}, {0x11, ','}, {0x1A, '+'}, {0x10, '+'},    // arrows left and right
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},    // arrows up and down
};

// The letters above as one entry per PC character, 0 where there is none.
constexpr std::array<char, 256> MakeAcsTable() {
    std::array<char, 256> t{};
    for (ByteToLetter e : kAcsLetters) t[e.byte] = e.letter;
    return t;
}

constexpr std::array<char, 256> kAcsTable = MakeAcsTable();

// ASCII look-alikes of 0-31 and 128-255, sixteen to a line; 32-126 stand for themselves.
constexpr char kAsciiLow[] = " oo****.#o#*****"
                             "><|!PS-|^v><L-^v";
constexpr char kAsciiHigh[] = "CueaaaaceeeiiiAA"
                              "EaAooouuyOUcLYPf"
                              "aiounNao?--%%!<>"
                              "###|++++++|+++++"
                              "++++-++++++++=++"
                              "+++++++++++#####"
                              "aBGnEsutOOOd8oen"
                              "=+><||/~o..vn2# ";

static_assert(sizeof kAsciiLow == 32 + 1 && sizeof kAsciiHigh == 128 + 1, "one stand-in per character");

}  // namespace

const char* Cp437ToUtf8(std::uint8_t ch) { return kUtf8Glyphs.bytes[ch]; }

int UnicodeToCp437(char32_t codePoint) {
    auto it = std::lower_bound(kInputTable.begin(), kInputTable.end(), codePoint,
                               [](CodeToByte e, char32_t c) { return e.code < c; });
    if (it == kInputTable.end() || it->code != codePoint) return -1;
    return it->byte;
}

char Cp437AcsLetter(std::uint8_t ch) { return kAcsTable[ch]; }

char Cp437Ascii(std::uint8_t ch) {
    if (ch < 32) return kAsciiLow[ch];
    if (ch == 127) return '^';
    if (ch < 128) return static_cast<char>(ch);
    return kAsciiHigh[ch - 128];
}
