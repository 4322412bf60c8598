// The number and text helpers every module shares.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/text.h"

// A signed 32-bit number as decimal text: "-" for negatives, no padding.
Text<11> IntToText(std::int32_t n);

// Leading spaces, an optional sign, then decimal digits or "$" and hex digits,
// nothing after; anything else, a decimal value beyond 32 bits included, is -1.
std::int32_t TextToInt(const char* chars, int length);

template <int N>
std::int32_t TextToInt(const Text<N>& t) { return TextToInt(t.chars, t.length); }

inline std::int32_t TextToInt(const char* s) { return TextToInt(s, CStringLength(s)); }

// Letters a to z become capitals; every other character stays.
template <int N>
constexpr Text<N> UpperText(const Text<N>& t) {
    Text<N> out = t;
    for (int i = 0; i < out.length; ++i)
        if (out.chars[i] >= 'a' && out.chars[i] <= 'z') out.chars[i] = static_cast<char>(out.chars[i] - 'a' + 'A');
    return out;
}

// Appends ch until the text is width characters long.
template <int N>
constexpr Text<N> PadRight(const Text<N>& t, int width, char ch) {
    Text<N> out = t;
    while (out.length < width && out.length < N) TextAppendChar(out, ch);
    return out;
}

// Puts ch in front until the text is width characters long.
template <int N>
constexpr Text<N> PadLeft(const Text<N>& t, int width, char ch) {
    // Held to the text's room, so the text itself is always kept whole.
    int fill = (width < N ? width : N) - t.length;
    Text<N> out;
    for (int i = 0; i < fill; ++i) TextAppendChar(out, ch);
    TextAppend(out, t);
    return out;
}

// A number right-aligned in 'width' columns (zeros in front with ch '0').
String PadNumber(std::int32_t n, int width, char ch = ' ');

// The word is one of the listed ones, exactly as written.
template <int N, std::size_t M>
constexpr bool IsOneOf(const Text<N>& word, const char* const (&words)[M]) {
    for (const char* w : words)
        if (TextEquals(word, w)) return true;
    return false;
}

// Assigning a number to a narrower field keeps its low bits.
template <typename Field, typename Value>
constexpr Field KeepLowBits(Value v) {
    static_assert(std::is_integral_v<Field> && std::is_integral_v<Value>);
    using Unsigned = std::make_unsigned_t<Field>;
    return static_cast<Field>(static_cast<Unsigned>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))));
}
