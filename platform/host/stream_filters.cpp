#include "platform/host/stream_filters.h"

#include "platform/host/clock.h"

namespace {

constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBackspace = 0x08;

// Telnet: the protocol stays out of the typed keys, and the door's 0xFF is
// doubled.
bool TelnetOn(const StreamState& s) { return s.options.telnet; }

int TelnetIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    if (s.telnet.telnet == nullptr) {
        for (int i = 0; i < count; ++i) out[i] = bytes[i];
        return count;
    }
    return TelnetFilterInput(s.telnet, bytes, count, ClockLookNs() / 1'000'000, out, count, s.replies);
}

// The door's 0xFF doubled, as telnet sends data.
int TelnetOut(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        out[n++] = bytes[i];
        if (bytes[i] == kIac && s.telnet.telnet != nullptr) out[n++] = kIac;
    }
    return n;
}

// A doubled 0xFF is one frame: the line's answers never go inside it.
void TelnetWrote(StreamState& s, const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (bytes[i] == kIac) s.outInEscape = !s.outInEscape;
}

bool TelnetBetween(const StreamState& s) { return !s.outInEscape; }

int TelnetGrowth(const StreamState&) { return 2; }

// The character set: the caller's UTF-8 to PC characters, and the door's PC
// characters to UTF-8 when the caller's terminal speaks it.
bool CharsetOn(const StreamState& s) { return s.options.utf8 || s.options.utf8In; }

int CharsetIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        int ch = CharsetDecode(s.utf8, bytes[i]);
        if (ch >= 0) out[n++] = static_cast<std::uint8_t>(ch);
    }
    return n;
}

int CharsetOut(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    if (!s.options.utf8) {
        for (int i = 0; i < count; ++i) out[i] = bytes[i];
        return count;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) n += CharsetEncode(bytes[i], out + n);
    return n;
}

int CharsetGrowth(const StreamState& s) { return s.options.utf8 ? kCharsetMaxEncoded : 1; }

// DEL from the caller is Backspace, as modern terminals send it.
bool DelOn(const StreamState& s) { return s.options.delAsBs; }

int DelIn(StreamState&, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    for (int i = 0; i < count; ++i) out[i] = bytes[i] == kDel ? kBackspace : bytes[i];
    return count;
}

int Same(const StreamState&) { return 1; }

}  // namespace

const StreamFilter kStreamFilters[] = {
    {TelnetOn, TelnetIn, TelnetOut, TelnetGrowth, TelnetWrote, TelnetBetween},
    {CharsetOn, CharsetIn, CharsetOut, CharsetGrowth, nullptr, nullptr},
    {DelOn, DelIn, nullptr, Same, nullptr, nullptr},
};
const int kStreamFilterCount = static_cast<int>(sizeof kStreamFilters / sizeof kStreamFilters[0]);

int StreamFilterIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    const std::uint8_t* from = bytes;
    for (const StreamFilter& f : kStreamFilters) {
        if (!f.on(s)) continue;
        count = f.in(s, from, count, out);
        from = out;
    }
    if (from != out)
        for (int i = 0; i < count; ++i) out[i] = from[i];
    return count;
}

int StreamFilterOut(StreamState& s, std::uint8_t byte, std::uint8_t* out) {
    std::uint8_t stage[kStreamGrowthMax];
    std::uint8_t* from = &byte;
    int count = 1;
    for (int row = kStreamFilterCount - 1; row >= 0; --row) {
        const StreamFilter& f = kStreamFilters[row];
        if (f.out == nullptr || !f.on(s)) continue;
        std::uint8_t* to = from == stage ? out : stage;
        count = f.out(s, from, count, to);
        from = to;
    }
    for (int i = 0; i < count && from != out; ++i) out[i] = from[i];
    return count;
}

int StreamFilterGrowth(const StreamState& s) {
    int growth = 1;
    for (const StreamFilter& f : kStreamFilters)
        if (f.on(s)) growth *= f.growth(s);
    return growth;
}

void StreamFilterWrote(StreamState& s, const std::uint8_t* bytes, int count) {
    for (const StreamFilter& f : kStreamFilters)
        if (f.wrote != nullptr && f.on(s)) f.wrote(s, bytes, count);
}

bool StreamFilterBetween(const StreamState& s) {
    for (const StreamFilter& f : kStreamFilters)
        if (f.between != nullptr && f.on(s) && !f.between(s)) return false;
    return true;
}
