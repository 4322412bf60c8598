// TextToInt on arbitrary bytes: never crashes, and agrees with a plain
// reference reading of the accepted forms.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/helpers.h"

namespace {

// The accepted forms read the slow, obvious way.
std::int64_t Reference(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    // One sign at most is taken, before any '$'; a second sign or a blank after it fails the digit
    // check below.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return -1;
    bool hex = s[i] == '$';
    if (hex && ++i >= s.size()) return -1;
    std::string digits = s.substr(i);
    for (char c : digits)
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c))) return -1;
    if (hex) {
        std::uint32_t v = 0;
        // Unsigned shifts drop the high bits, so only the last eight hex digits count: $100000001
        // reads as 1, $FFFFFFFF as -1.
        for (char c : digits) v = (v << 4) | static_cast<std::uint32_t>(std::stoi(std::string(1, c), nullptr, 16));
        return static_cast<std::int32_t>(negative ? 0u - v : v);
    }
    // Leading zeros go first, so the length limit counts significant digits only; ten of them
    // cannot overflow stoll.
    size_t first = digits.find_first_not_of('0');
    std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() > 10) return -1;
    std::int64_t v = std::stoll(significant);
    if (negative) v = -v;
    // Checked after the sign is applied: -2147483648 passes, while 2147483648 gives -1.
    if (v > INT32_MAX || v < INT32_MIN) return -1;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) size = 255;
    std::string s(reinterpret_cast<const char*>(data), size);
    std::int32_t got = TextToInt(s.data(), static_cast<int>(s.size()));
    if (got != Reference(s)) std::abort();
    return 0;
}
