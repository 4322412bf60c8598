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

// The character set: the caller's UTF-8 to PC characters (on an any-in
// line UTF-8 or the PC's own alike), and the door's PC characters to UTF-8
// when the caller's terminal speaks it.
bool CharsetOn(const StreamState& s) { return s.options.utf8 || s.options.utf8In || s.options.anyIn; }

// A lead byte of an any-in line waits this long for the rest of its
// sequence; then it is the PC character it is. A UTF-8 terminal sends a
// character's bytes in one write, so they arrive together.
constexpr std::int64_t kSequenceWaitNs = 50'000'000;

int CharsetIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (s.options.anyIn) {
            n += CharsetDecodeTolerant(s.utf8, bytes[i], out + n);
            continue;
        }
        int ch = CharsetDecode(s.utf8, bytes[i]);
        if (ch >= 0) out[n++] = static_cast<std::uint8_t>(ch);
    }
    if (s.options.anyIn && CharsetDecodeOpen(s.utf8)) s.sequenceDueNs = ClockLookNs() + kSequenceWaitNs;
    return n;
}

bool Holding(const StreamState& s) { return s.options.anyIn && CharsetDecodeOpen(s.utf8); }

int CharsetSpare(const StreamState& s) { return s.options.anyIn ? kCharsetMaxDecoded : 0; }

// An open sequence of an any-in line whose rest did not come in time.
int CharsetRelease(StreamState& s, std::uint8_t* out) {
    if (!Holding(s) || ClockLookNs() < s.sequenceDueNs) return 0;
    return CharsetDecodeRelease(s.utf8, out);
}

std::int64_t CharsetDueNs(const StreamState& s) { return Holding(s) ? s.sequenceDueNs : -1; }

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
    {TelnetOn, TelnetIn, TelnetOut, TelnetGrowth, TelnetWrote, TelnetBetween, nullptr, nullptr, nullptr},
    {CharsetOn, CharsetIn, CharsetOut, CharsetGrowth, nullptr, nullptr, CharsetSpare, CharsetRelease, CharsetDueNs},
    {DelOn, DelIn, nullptr, Same, nullptr, nullptr, nullptr, nullptr, nullptr},
};
const int kStreamFilterCount = static_cast<int>(sizeof kStreamFilters / sizeof kStreamFilters[0]);

namespace {

// 'count' bytes through the rows from 'first' on into 'out'; each row
// writes into the other buffer than the one it reads.
int RunIn(StreamState& s, int first, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    std::uint8_t stage[kStreamInMax + kStreamInSpare];
    const std::uint8_t* from = bytes;
    for (int row = first; row < kStreamFilterCount; ++row) {
        const StreamFilter& f = kStreamFilters[row];
        if (!f.on(s)) continue;
        std::uint8_t* to = from == out ? stage : out;
        count = f.in(s, from, count, to);
        from = to;
    }
    for (int i = 0; i < count && from != out; ++i) out[i] = from[i];
    return count;
}

}  // namespace

int StreamFilterIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out) {
    return RunIn(s, 0, bytes, count, out);
}

int StreamFilterSpare(const StreamState& s) {
    int spare = 0;
    for (const StreamFilter& f : kStreamFilters)
        if (f.spare != nullptr && f.on(s)) spare += f.spare(s);
    return spare;
}

int StreamFilterRelease(StreamState& s, std::uint8_t* out) {
    for (int row = 0; row < kStreamFilterCount; ++row) {
        const StreamFilter& f = kStreamFilters[row];
        if (f.release == nullptr || !f.on(s)) continue;
        std::uint8_t held[kStreamInSpare];
        int n = f.release(s, held);
        if (n > 0) return RunIn(s, row + 1, held, n, out);
    }
    return 0;
}

std::int64_t StreamFilterDueNs(const StreamState& s) {
    std::int64_t due = -1;
    for (const StreamFilter& f : kStreamFilters) {
        std::int64_t t = f.dueNs != nullptr && f.on(s) ? f.dueNs(s) : -1;
        if (t >= 0 && (due < 0 || t < due)) due = t;
    }
    return due;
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
