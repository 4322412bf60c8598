// The PC character set against a caller's UTF-8 terminal: PC characters
// out as UTF-8, UTF-8 typed by the caller back into PC characters.
#pragma once

#include <cstdint>

// Most bytes one PC character becomes on the way out.
constexpr int kCharsetMaxEncoded = 3;

// Writes the UTF-8 form of PC character 'ch' into 'out'; answers its length.
// 128-255 and the pictures of 1-31 become their glyphs; the codes a
// terminal acts on (NUL, BEL, BS, TAB, LF, VT, FF, CR, ESC) and ASCII stay.
int CharsetEncode(std::uint8_t ch, std::uint8_t* out);

// A UTF-8 sequence being read from the caller.
struct Utf8Decoder {
    char32_t code = 0;
    int missing = 0;  // continuation bytes still to come
    int length = 0;   // bytes of the sequence so far
};

// Takes one byte from the caller; answers the PC character it completes,
// or -1 while a sequence is open or the byte is dropped. A character with
// no PC form becomes '?'; malformed sequences are dropped.
int CharsetDecode(Utf8Decoder& d, std::uint8_t byte);
