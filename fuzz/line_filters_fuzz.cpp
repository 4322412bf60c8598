// The caller's bytes through the telnet and UTF-8 filters (strict and
// any-in): never more data out than bytes in, each call's data within the
// room it gave, negotiation answers only whole, a subnegotiation of any
// length leaves the data as it would be without it, one that never ends
// gives the keys back once it is abandoned, and door output without CR
// comes back unchanged after its telnet encoding is decoded again.
//
// The telnet library is not instrumented, so the fuzzer cannot find on its
// own what only the library reacts to: the first byte can also ask for the
// rest to be wrapped in a compressed stream behind a COMPRESS2 start, or for
// a subnegotiation as long as the library's buffer steps.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host/byte_queue.h"
#include "platform/host/charset_filter.h"
#include "platform/host/telnet_filter.h"

namespace {

constexpr std::uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kCompress2 = 86;
constexpr std::uint8_t kWill = 0xFB, kDont = 0xFE;
// Around the sizes the library's subnegotiation buffer grows through, and its limit.
constexpr int kSubLengths[] = {511, 512, 513, 2047, 2048, 2049, 8191, 8192, 8193, 16383, 16384, 16385};

// A long subnegotiation of the option 'rest' starts with, its payload 'rest'
// over and over; the rest follows it.
std::vector<std::uint8_t> WithSubnegotiation(const std::vector<std::uint8_t>& rest) {
    std::vector<std::uint8_t> wire = {kIac, kSb, rest.empty() ? std::uint8_t{24} : rest[0]};
    int length = kSubLengths[rest.size() % std::size(kSubLengths)];
    for (int i = 0; i < length; ++i) wire.push_back(rest.empty() ? 'x' : rest[static_cast<std::size_t>(i) % rest.size()]);
    wire.insert(wire.end(), {kIac, kSe});
    wire.insert(wire.end(), rest.begin(), rest.end());
    return wire;
}

// The first half as it is, then a COMPRESS2 start and the second half compressed.
std::vector<std::uint8_t> WithCompression(const std::vector<std::uint8_t>& rest) {
    std::size_t half = rest.size() / 2;
    std::vector<std::uint8_t> wire(rest.begin(), rest.begin() + static_cast<long>(half));
    wire.insert(wire.end(), {kIac, kSb, kCompress2, kIac, kSe});
    uLongf size = compressBound(static_cast<uLong>(rest.size() - half));
    std::vector<std::uint8_t> packed(size);
    if (compress(packed.data(), &size, rest.data() + half, static_cast<uLong>(rest.size() - half)) != Z_OK) std::abort();
    wire.insert(wire.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    return wire;
}

// Every answer in the queue is a whole IAC WILL/WONT/DO/DONT option, or
// the whole question for the terminal's type (IAC SB TTYPE SEND IAC SE).
void CheckReplies(const ByteQueue& reply) {
    static const std::uint8_t kAskType[] = {kIac, kSb, 24, 1, kIac, kSe};
    auto at = [&](int i) { return reply.bytes[(reply.read.load() + static_cast<std::uint32_t>(i)) % kByteQueueCapacity]; };
    for (int i = 0; i < QueueCount(reply);) {
        if (i + 3 > QueueCount(reply) || at(i) != kIac) std::abort();
        if (at(i + 1) == kSb) {
            if (i + 6 > QueueCount(reply)) std::abort();
            for (int k = 0; k < 6; ++k)
                if (at(i + k) != kAskType[k]) std::abort();
            i += 6;
            continue;
        }
        if (at(i + 1) < kWill || at(i + 1) > kDont) std::abort();
        i += 3;
    }
}

// Bytes from the caller that came at one time.
struct Burst {
    std::vector<std::uint8_t> bytes;
    std::int64_t atMs;
};

// Feeds the bursts to a fresh decoder in pieces no longer than 'piece', each
// with a data buffer of just the piece's size; each piece comes 'stepMs'
// after the one before it in its burst.
std::vector<std::uint8_t> Decode(const std::vector<Burst>& bursts, std::size_t piece, std::int64_t stepMs = 0) {
    static ByteQueue reply;
    static TelnetFilter f;
    std::vector<std::uint8_t> out;
    std::size_t total = 0;
    QueueClear(reply);
    if (!TelnetFilterStart(f, reply)) std::abort();
    for (const Burst& b : bursts) {
        std::int64_t now = b.atMs;
        for (std::size_t at = 0; at < b.bytes.size(); at += piece, now += stepMs) {
            int n = static_cast<int>(b.bytes.size() - at < piece ? b.bytes.size() - at : piece);
            std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
            int got = TelnetFilterInput(f, b.bytes.data() + at, n, now, data.data(), n, reply);
            if (got < 0 || got > n) std::abort();
            out.insert(out.end(), data.begin(), data.begin() + got);
            CheckReplies(reply);
        }
        total += b.bytes.size();
    }
    TelnetFilterStop(f);
    if (out.size() > total) std::abort();
    return out;
}

std::vector<std::uint8_t> Decode(const std::uint8_t* bytes, std::size_t size, std::size_t piece) {
    return Decode({Burst{std::vector<std::uint8_t>(bytes, bytes + size), 0}}, piece);
}

bool HasIac(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes)
        if (b == kIac) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = 1 + data[0] % 64;
    int shape = data[0] / 64;  // 1: a compressed tail, 2: a long subnegotiation, 3: both
    std::vector<std::uint8_t> wire(data + 1, data + size);
    const std::vector<std::uint8_t> rest = wire;
    if (shape & 2) wire = WithSubnegotiation(wire);
    if (shape & 1) wire = WithCompression(wire);
    Decode(wire.data(), wire.size(), piece);
    // Every piece a bound later than the one before: whatever subnegotiation
    // is open is abandoned at the next piece.
    Decode({Burst{wire, 0}}, piece, kTelnetSubLongestMs + 1);

    // Without an IAC of its own in its payload (which could end it early),
    // and unless it starts compression, a subnegotiation of any length
    // leaves the data untouched.
    bool plainTail = !HasIac(rest) && (rest.empty() || rest[0] != kCompress2);
    if (shape == 2 && plainTail && Decode(wire.data(), wire.size(), piece) != Decode(rest.data(), rest.size(), piece))
        std::abort();
    // An IAC SB that never ends swallows what comes within the bound, and
    // gives back what comes after it.
    if (shape == 0 && plainTail) {
        std::vector<std::uint8_t> stray = {kIac, kSb};
        stray.insert(stray.end(), rest.begin(), rest.end());
        std::vector<std::uint8_t> after = Decode({Burst{stray, 0}, Burst{rest, kTelnetSubLongestMs + 1}}, piece);
        if (after != Decode(rest.data(), rest.size(), piece)) std::abort();
    }

    Utf8Decoder utf8;
    for (std::size_t i = 1; i < size; ++i) {
        int ch = CharsetDecode(utf8, data[i]);
        if (ch < -1 || ch > 255) std::abort();
    }

    // any-in: each byte lets out at most a broken sequence and itself, no
    // byte is lost or made up (a sequence gives one character for its
    // bytes), and a text without UTF-8 lead bytes comes through unchanged.
    Utf8Decoder tolerant;
    std::size_t out = 0;
    std::vector<std::uint8_t> plain, plainOut;
    std::uint8_t decoded[kCharsetMaxDecoded];
    for (std::size_t i = 1; i < size; ++i) {
        int n = CharsetDecodeTolerant(tolerant, data[i], decoded);
        if (n < 0 || n > kCharsetMaxDecoded) std::abort();
        out += static_cast<std::size_t>(n);
    }
    out += static_cast<std::size_t>(CharsetDecodeRelease(tolerant, decoded));
    if (out > size - 1 || CharsetDecodeOpen(tolerant)) std::abort();
    for (std::size_t i = 1; i < size; ++i)
        if (data[i] < 0xC2 || data[i] > 0xF4) plain.push_back(data[i]);
    for (std::uint8_t b : plain) {
        int n = CharsetDecodeTolerant(tolerant, b, decoded);
        plainOut.insert(plainOut.end(), decoded, decoded + n);
    }
    if (plainOut != plain) std::abort();

    // Door output: CR is left out, as the caller's Enter rule would fold CR LF.
    std::vector<std::uint8_t> output;
    for (std::size_t i = 1; i < size && output.size() < kByteQueueCapacity / 2; ++i)
        if (data[i] != '\r') output.push_back(data[i]);
    static ByteQueue encoded;
    static ByteQueue reply;
    static TelnetFilter f;
    QueueClear(encoded);
    QueueClear(reply);
    if (!TelnetFilterStart(f, reply)) std::abort();
    if (!TelnetFilterOutput(f, output.data(), static_cast<int>(output.size()), encoded)) std::abort();
    TelnetFilterStop(f);
    std::vector<std::uint8_t> back(encoded.bytes, encoded.bytes + QueueCount(encoded));
    if (Decode(back.data(), back.size(), piece) != output) std::abort();

    std::uint8_t glyph[kCharsetMaxEncoded];
    for (int ch = 0; ch < 256; ch += 1 + data[0]) {
        int n = CharsetEncode(static_cast<std::uint8_t>(ch), glyph);
        if (n < 1 || n > kCharsetMaxEncoded) std::abort();
        Utf8Decoder decoder;
        int got = -1;
        for (int i = 0; i < n; ++i) got = CharsetDecode(decoder, glyph[i]);
        if (ch >= 32 && got != ch) std::abort();
    }
    return 0;
}
