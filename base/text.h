// Length-counted texts of at most 255 characters, the kit's only string type.
// Characters are bytes of the PC character set.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTextMax = 255;

// A text of at most N characters; assignment and concatenation keep the
// first characters that fit.
template <int N>
struct Text {
    static_assert(N >= 1 && N <= kTextMax, "a text holds 1 to 255 characters");
    static constexpr int kCapacity = N;
    std::uint8_t length = 0;
    char chars[N] = {};
};

// The general text, as wide as any text may be.
using String = Text<kTextMax>;

constexpr int CStringLength(const char* s) {
    int n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

template <int N>
constexpr void TextClear(Text<N>& t) { t.length = 0; }

template <int N>
constexpr void TextAppendChars(Text<N>& t, const char* chars, int count) {
    // The length is written once, so that the copy is a plain loop.
    int n = count < N - t.length ? count : N - t.length;
    for (int i = 0; i < n; ++i) t.chars[t.length + i] = chars[i];
    if (n > 0) t.length = static_cast<std::uint8_t>(t.length + n);
}

template <int N>
constexpr void TextAppendChar(Text<N>& t, char ch) {
    if (t.length < N) t.chars[t.length++] = ch;
}

template <int N>
constexpr void TextAppend(Text<N>& t, const char* s) { TextAppendChars(t, s, CStringLength(s)); }

template <int N, int M>
constexpr void TextAppend(Text<N>& t, const Text<M>& s) { TextAppendChars(t, s.chars, s.length); }

template <int N>
constexpr void TextAssign(Text<N>& t, const char* s) { t.length = 0; TextAppend(t, s); }

template <int N, int M>
constexpr void TextAssign(Text<N>& t, const Text<M>& s) {
    // Copy through a temporary so that assigning a text to itself is harmless.
    Text<M> copy = s;
    t.length = 0;
    TextAppend(t, copy);
}

template <int N = kTextMax>
constexpr Text<N> MakeText(const char* s) {
    Text<N> t;
    TextAppend(t, s);
    return t;
}

template <int N = kTextMax>
constexpr Text<N> MakeText(const char* chars, int count) {
    Text<N> t;
    TextAppendChars(t, chars, count);
    return t;
}

// The characters from 'start' (0-based) on, at most 'count' of them.
template <int N>
constexpr Text<N> TextSlice(const Text<N>& t, int start, int count = kTextMax) {
    Text<N> out;
    if (start < 0) start = 0;
    for (int i = start; i < t.length && out.length < count; ++i) out.chars[out.length++] = t.chars[i];
    return out;
}

template <int N, int M>
constexpr bool TextEquals(const Text<N>& a, const Text<M>& b) {
    if (a.length != b.length) return false;
    for (int i = 0; i < a.length; ++i)
        if (a.chars[i] != b.chars[i]) return false;
    return true;
}

template <int N>
constexpr bool TextEquals(const Text<N>& a, const char* b) {
    int n = CStringLength(b);
    if (a.length != n) return false;
    for (int i = 0; i < n; ++i)
        if (a.chars[i] != b[i]) return false;
    return true;
}

// Position of the first 'ch', or -1.
template <int N>
constexpr int TextFind(const Text<N>& t, char ch) {
    for (int i = 0; i < t.length; ++i)
        if (t.chars[i] == ch) return i;
    return -1;
}

// The text followed by another, kept to 255 characters; either may also be
// a C string.
template <typename First, typename Second>
constexpr String TextJoin(const First& first, const Second& second) {
    String out;
    TextAppend(out, first);
    TextAppend(out, second);
    return out;
}
