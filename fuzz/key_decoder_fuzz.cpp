// The terminal key decoder on any bytes: the keys do not depend on how the
// stream is split into reads, and every key without a character arrives as a
// whole pair (0 and a scan code the decoder knows).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host/key_decoder.h"
#include "platform/keys.h"

namespace {

constexpr std::size_t kStreamMax = 1000;
constexpr std::int64_t kNowMs = 1000;

// Two keys this target teaches the decoder, beyond its built-in table.
constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
// Scan codes the decoder can produce: the built-in table and the learned keys.
constexpr std::uint8_t kScanCodes[] = {kF1,  kF2, kF3, kF4,   kF5,   kF6,  kF7,  kF8,  kF9, kF10, kHome,
                                       kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel, kF11, kF12};

bool KnownScanCode(std::uint8_t code) {
    for (std::uint8_t c : kScanCodes)
        if (c == code) return true;
    return false;
}

void LearnOnce() {
    static bool learned = false;
    if (learned) return;
    learned = true;
    KeyDecoderForgetLearned();
    KeyDecoderLearn("\x1b[23~", kF11);    // as xterm sends it
    KeyDecoderLearn("\x1b[24;5~", kF12);  // a longer one that shares a start
}

// Feeds the stream in the pieces 'next' chooses (0: whole), at one time,
// then lets a pending sequence expire and takes every key.
template <typename Next>
std::vector<std::uint8_t> Decode(bool utf8, const std::uint8_t* bytes, std::size_t size, Next next) {
    KeyDecoderReset();
    KeyDecoderSetUtf8(utf8);
    std::vector<std::uint8_t> keys;
    std::uint8_t out[kStreamMax * kKeysPerByteMax];
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = next(size - at);
        int count = KeyDecoderFeed(reinterpret_cast<const char*>(bytes + at), static_cast<int>(n), kNowMs, out);
        if (count < 0 || count > static_cast<int>(n) * kKeysPerByteMax) std::abort();
        keys.insert(keys.end(), out, out + count);
        at += n;
        // An expiry check before the delay has run out changes nothing.
        if (KeyDecoderExpire(kNowMs, out) != 0) std::abort();
    }
    int last = KeyDecoderExpire(kNowMs + kEscapeDelayMs, out);
    if (last < 0 || last > kKeysPerByteMax) std::abort();
    keys.insert(keys.end(), out, out + last);
    return keys;
}

void CheckPairs(const std::vector<std::uint8_t>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == 0) {
            if (i + 1 == keys.size() || !KnownScanCode(keys[i + 1])) std::abort();
            ++i;
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    LearnOnce();
    bool utf8 = (data[0] & 1) == 0;
    std::uint32_t seed = data[1] | 1u;
    const std::uint8_t* stream = data + 2;
    std::size_t length = size - 2 > kStreamMax ? kStreamMax : size - 2;

    std::vector<std::uint8_t> whole = Decode(utf8, stream, length, [](std::size_t left) { return left; });
    CheckPairs(whole);
    std::vector<std::uint8_t> bytewise = Decode(utf8, stream, length, [](std::size_t) { return std::size_t{1}; });
    if (bytewise != whole) std::abort();
    // Pieces of 1 to 8 bytes, as reads from a slow line might come.
    std::uint32_t state = seed;
    std::vector<std::uint8_t> pieces = Decode(utf8, stream, length, [&state](std::size_t left) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::size_t n = 1 + state % 8;
        return n < left ? n : left;
    });
    if (pieces != whole) std::abort();
    return 0;
}
