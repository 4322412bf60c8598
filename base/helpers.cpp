/*
 * Turns signed 32-bit numbers into decimal text and text back into numbers. Padding builds on the
 * plain conversion and counts a minus sign as part of the width. Parsing answers -1 for whatever
 * it can't read, which is also the value of a valid "-1", so a caller can't tell the two apart.
 */
#include "base/helpers.h"

#include <cstdint>

Text<11> IntToText(std::int32_t n) {
    char digits[11];
    int count = 0;
    // Work in 64 bits so that the most negative number has a magnitude.
    std::int64_t v = n;
    bool negative = v < 0;
    if (negative) v = -v;
    // Digits come out lowest first, 42 as '2' then '4', so they are copied out backwards below.
    // Testing at the end gives 0 its one digit.
    do {
        digits[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    Text<11> out;
    if (negative) TextAppendChar(out, '-');
    while (count > 0) TextAppendChar(out, digits[--count]);
    return out;
}

String PadNumber(std::int32_t n, int width, char ch) {
    Text<11> digits = IntToText(n);
    String out;
    int start = 0;
    // A sign stays in front of the zeros that pad the number.
    if (ch == '0' && n < 0) {
        TextAppendChar(out, '-');
        start = 1;
    }
    // For -5 in width 4 with '0', length 2 counts the sign, so two zeros follow it: "-005". A
    // number wider than width is kept whole.
    for (int i = digits.length; i < width; ++i) TextAppendChar(out, ch);
    TextAppendChars(out, digits.chars + start, digits.length - start);
    return out;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t TextToInt(const char* chars, int length) {
    int i = 0;
    while (i < length && chars[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (chars[i] == '+' || chars[i] == '-')) {
        negative = chars[i] == '-';
        ++i;
    }
    if (i >= length) return -1;
    if (chars[i] == '$') {
        ++i;
        if (i >= length) return -1;
        // Hex keeps the low 32 bits, as a 32-bit register would.
        std::uint32_t v = 0;
        for (; i < length; ++i) {
            int d = HexValue(chars[i]);
            if (d < 0) return -1;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        if (negative) v = 0u - v;
        return static_cast<std::int32_t>(v);
    }
    std::int64_t v = 0;
    for (; i < length; ++i) {
        if (chars[i] < '0' || chars[i] > '9') return -1;
        v = v * 10 + (chars[i] - '0');
        // Stops long before v could overflow. 2147483648 itself passes, because with a minus sign
        // it still fits.
        if (v > 2147483648LL) return -1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return -1;
    return static_cast<std::int32_t>(v);
}
