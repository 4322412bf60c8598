// The caller's bytes through the telnet and UTF-8 filters: never more data
// out than bytes in, and door output without CR comes back unchanged after
// its telnet encoding is decoded again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host/byte_queue.h"
#include "platform/host/charset_filter.h"
#include "platform/host/telnet_filter.h"

namespace {

// Feeds 'bytes' to a fresh decoder in pieces no longer than 'piece'.
std::vector<std::uint8_t> Decode(const std::uint8_t* bytes, std::size_t size, std::size_t piece) {
    static ByteQueue reply;
    static TelnetFilter f;
    std::vector<std::uint8_t> out;
    if (!TelnetFilterStart(f, reply)) std::abort();
    std::vector<std::uint8_t> data(piece);
    for (std::size_t at = 0; at < size; at += piece) {
        int n = static_cast<int>(size - at < piece ? size - at : piece);
        QueueClear(reply);
        int got = TelnetFilterInput(f, bytes + at, n, data.data(), reply);
        if (got < 0 || got > n) std::abort();
        out.insert(out.end(), data.begin(), data.begin() + got);
    }
    TelnetFilterStop(f);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = 1 + data[0] % 64;
    Decode(data + 1, size - 1, piece);

    Utf8Decoder utf8;
    for (std::size_t i = 1; i < size; ++i) {
        int ch = CharsetDecode(utf8, data[i]);
        if (ch < -1 || ch > 255) std::abort();
    }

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
    TelnetFilterOutput(f, output.data(), static_cast<int>(output.size()), encoded);
    TelnetFilterStop(f);
    std::vector<std::uint8_t> wire(encoded.bytes, encoded.bytes + QueueCount(encoded));
    if (Decode(wire.data(), wire.size(), piece) != output) std::abort();

    std::uint8_t glyph[kCharsetMaxEncoded];
    for (int ch = 0; ch < 256; ch += 1 + data[0]) {
        int n = CharsetEncode(static_cast<std::uint8_t>(ch), glyph);
        if (n < 1 || n > kCharsetMaxEncoded) std::abort();
        Utf8Decoder back;
        int got = -1;
        for (int i = 0; i < n; ++i) got = CharsetDecode(back, glyph[i]);
        if (ch >= 32 && got != ch) std::abort();
    }
    return 0;
}
