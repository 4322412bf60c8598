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

// Most bytes one byte from the caller lets out of the tolerant decoder: a
// sequence that broke off after three bytes, and the byte that broke it.
constexpr int kCharsetMaxDecoded = 4;

// A UTF-8 sequence being read from the caller.
struct Utf8Decoder {
    char32_t code = 0;
    int missing = 0;  // continuation bytes still to come
    int length = 0;   // bytes of the sequence so far
    std::uint8_t raw[kCharsetMaxDecoded] = {};  // those bytes, for the tolerant form
};

// Takes one byte from the caller; answers the PC character it completes,
// or -1 while a sequence is open or the byte is dropped. A character with
// no PC form becomes '?'; malformed sequences are dropped.
int CharsetDecode(Utf8Decoder& d, std::uint8_t byte);

// The tolerant form, for a line whose callers type UTF-8 or the PC's own
// characters: a valid UTF-8 sequence becomes its PC character ('?' when
// the PC lacks it), and every other byte 128-255 (a stray continuation, a
// lead byte that no sequence follows, the bytes of a sequence that breaks
// off or is malformed) passes as it stands. Writes what the byte completes
// into 'out' (at most kCharsetMaxDecoded) and answers how many.
int CharsetDecodeTolerant(Utf8Decoder& d, std::uint8_t byte, std::uint8_t* out);
// True while a sequence is open (its bytes held back).
bool CharsetDecodeOpen(const Utf8Decoder& d);
// The bytes of an open sequence, as they stand: no more of it came in time.
int CharsetDecodeRelease(Utf8Decoder& d, std::uint8_t* out);
