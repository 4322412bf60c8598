#include "platform/host/charset_filter.h"

#include <cstring>

#include "platform/host/cp437.h"

namespace {

// Codes below 32 that a caller's terminal acts on, so they go out as they are.
constexpr bool kKeepsCode[32] = {
    true,  false, false, false, false, false, false, true,   // NUL, BEL
    true,  true,  true,  true,  true,  true,  false, false,  // BS TAB LF VT FF CR
    false, false, false, false, false, false, false, false,  //
    false, false, false, true,  false, false, false, false,  // ESC
};

// Smallest code point of a sequence of each length; anything below is an
// overlong form.
constexpr char32_t kLeastCode[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

int CharsetEncode(std::uint8_t ch, std::uint8_t* out) {
    if (ch >= 32 ? ch <= 127 : kKeepsCode[ch]) {
        out[0] = ch;
        return 1;
    }
    const char* utf8 = Cp437ToUtf8(ch);
    int n = static_cast<int>(std::strlen(utf8));
    std::memcpy(out, utf8, static_cast<std::size_t>(n));
    return n;
}

int CharsetDecode(Utf8Decoder& d, std::uint8_t byte) {
    if (d.missing > 0) {
        if ((byte & 0xC0) == 0x80) {
            d.code = (d.code << 6) | (byte & 0x3F);
            ++d.length;
            if (--d.missing > 0) return -1;
            if (d.code < kLeastCode[d.length] || d.code > 0x10FFFF || (d.code >= 0xD800 && d.code <= 0xDFFF)) return -1;
            int pc = UnicodeToCp437(d.code);
            return pc >= 0 ? pc : '?';
        }
        d.missing = 0;  // the sequence broke off; this byte starts afresh
    }
    if (byte < 0x80) return byte;
    if ((byte & 0xE0) == 0xC0) {
        d.code = byte & 0x1F;
        d.missing = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        d.code = byte & 0x0F;
        d.missing = 2;
    } else if ((byte & 0xF8) == 0xF0) {
        d.code = byte & 0x07;
        d.missing = 3;
    } else {
        return -1;  // a stray continuation or an impossible lead byte
    }
    d.length = 1;
    return -1;
}

namespace {

// Whether a completed sequence names a character: no overlong form, no
// surrogate, nothing past the last code point.
bool Utf8Valid(const Utf8Decoder& d) {
    return d.code >= kLeastCode[d.length] && d.code <= 0x10FFFF && !(d.code >= 0xD800 && d.code <= 0xDFFF);
}

// Continuation bytes a lead byte announces; 0 for a byte that leads nothing.
int Utf8Following(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if ((byte & 0xF0) == 0xE0) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

}  // namespace

int CharsetDecodeTolerant(Utf8Decoder& d, std::uint8_t byte, std::uint8_t* out) {
    int n = 0;
    if (d.missing > 0) {
        if ((byte & 0xC0) == 0x80) {
            d.code = (d.code << 6) | (byte & 0x3F);
            d.raw[d.length++] = byte;
            if (--d.missing > 0) return 0;
            if (!Utf8Valid(d)) return CharsetDecodeRelease(d, out);
            int pc = UnicodeToCp437(d.code);
            d.length = 0;
            out[0] = static_cast<std::uint8_t>(pc >= 0 ? pc : '?');
            return 1;
        }
        n = CharsetDecodeRelease(d, out);  // broke off: its bytes as they stand
    }
    int following = Utf8Following(byte);
    if (following == 0) {
        out[n++] = byte;
        return n;
    }
    d.code = byte & (following == 1 ? 0x1F : following == 2 ? 0x0F : 0x07);
    d.missing = following;
    d.raw[0] = byte;
    d.length = 1;
    return n;
}

bool CharsetDecodeOpen(const Utf8Decoder& d) { return d.missing > 0; }

int CharsetDecodeRelease(Utf8Decoder& d, std::uint8_t* out) {
    int n = d.length;
    for (int i = 0; i < n; ++i) out[i] = d.raw[i];
    d.missing = 0;
    d.length = 0;
    return n;
}
