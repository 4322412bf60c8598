// The few routines a freestanding 16-bit link asks for, since GCC's own
// support library is 32-bit code: block copies and 64-bit division.
#include <cstddef>
#include <cstdint>

extern "C" {

// Copies upwards, so a target that overlaps the source from above would read bytes already
// overwritten; memmove handles that case.
void* memcpy(void* target, const void* source, std::size_t count) {
    auto* t = static_cast<unsigned char*>(target);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- > 0) *t++ = *s++;
    return target;
}

void* memmove(void* target, const void* source, std::size_t count) {
    auto* t = static_cast<unsigned char*>(target);
    const auto* s = static_cast<const unsigned char*>(source);
    // A lower target is filled upwards and a higher one downwards, so each source byte is read
    // before it is overwritten.
    if (t < s) {
        while (count-- > 0) *t++ = *s++;
    } else {
        while (count-- > 0) t[count] = s[count];
    }
    return target;
}

void* memset(void* target, int value, std::size_t count) {
    auto* t = static_cast<unsigned char*>(target);
    while (count-- > 0) *t++ = static_cast<unsigned char>(value);
    return target;
}

// Bytes compare as unsigned, so 0x80 sorts above 0x7F; a count of 0 means equal.
int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

// Shift-and-subtract: slow, but only the rare 64-bit figure needs it.
std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* rest) {
    // A zero divisor leaves both at 0 instead of trapping.
    std::uint64_t q = 0, r = 0;
    if (d != 0) {
        for (int bit = 63; bit >= 0; --bit) {
            // Brings down the next bit of n. r never exceeds the bits of n taken so far, so the
            // shift loses nothing even for a huge d. For 7 / 2 the last three steps leave r at 1,
            // 1, 1 and set q to 3.
            r = (r << 1) | ((n >> bit) & 1);
            if (r >= d) {
                r -= d;
                q |= std::uint64_t{1} << bit;
            }
        }
    }
    if (rest != nullptr) *rest = r;
    return q;
}

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) { return __udivmoddi4(n, d, nullptr); }

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
    std::uint64_t r;
    __udivmoddi4(n, d, &r);
    return r;
}

std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* rest) {
    bool negN = n < 0, negD = d < 0;
    // Negating as unsigned keeps the most negative value defined: its magnitude, 2^63, does not
    // fit the signed type.
    std::uint64_t un = negN ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::uint64_t ud = negD ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    std::uint64_t ur;
    std::uint64_t uq = __udivmoddi4(un, ud, &ur);
    // The quotient truncates towards zero; the rest takes the dividend's sign.
    auto q = static_cast<std::int64_t>(negN != negD ? 0 - uq : uq);
    // For -7 / 2 the magnitudes give 3 and 1, answered as -3 and -1.
    if (rest != nullptr) *rest = static_cast<std::int64_t>(negN ? 0 - ur : ur);
    return q;
}

std::int64_t __divdi3(std::int64_t n, std::int64_t d) { return __divmoddi4(n, d, nullptr); }

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
    std::int64_t r;
    __divmoddi4(n, d, &r);
    return r;
}

}  // extern "C"
