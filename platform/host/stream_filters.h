// The filters between a line's descriptor and the UART: an ordered table,
// from the caller's side to the door's. The bytes the caller sends run
// through the rows a line's options switch on in this order, the door's
// bytes through them backwards; a new framing is one more row.
#pragma once

#include <cstdint>

#include "platform/host/stream_state.h"

struct StreamFilter {
    // Whether the row runs on this line.
    bool (*on)(const StreamState& s);
    // The caller's bytes from the row before into 'out' (room for 'count'
    // and what the row may hold back); answers how many it made.
    int (*in)(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out);
    // The door's bytes from the row after into 'out' (room for 'count'
    // times the growth); answers how many it made. nullptr: they pass.
    int (*out)(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out);
    // Most bytes one byte becomes on the way out on this line.
    int (*growth)(const StreamState& s);
    // Bytes of the row's output reached the descriptor (nullptr: the row
    // frames nothing), and whether they end between its frames, where the
    // line's own answers may go in.
    void (*wrote)(StreamState& s, const std::uint8_t* bytes, int count);
    bool (*between)(const StreamState& s);
    // What the row holds back of the caller's bytes (nullptr: nothing): the
    // most it may let go at once, whatever of it is due now into 'out', and
    // when it is due on the look clock (-1: nothing held).
    int (*spare)(const StreamState& s);
    int (*release)(StreamState& s, std::uint8_t* out);
    std::int64_t (*dueNs)(const StreamState& s);
};

extern const StreamFilter kStreamFilters[];
extern const int kStreamFilterCount;
// Most bytes one of the door's bytes becomes, every row on.
constexpr int kStreamGrowthMax = 2 * kCharsetMaxEncoded;
// Most bytes the rows hold back and let go at once.
constexpr int kStreamInSpare = kCharsetMaxDecoded;

// The caller's 'count' bytes (at most kStreamInMax) through the rows into
// 'out' (room for 'count' and kStreamInSpare); answers how many came
// through.
constexpr int kStreamInMax = 4096;
int StreamFilterIn(StreamState& s, const std::uint8_t* bytes, int count, std::uint8_t* out);
// Room a read on this line keeps for what the rows hold back.
int StreamFilterSpare(const StreamState& s);
// What the rows held back and is due now, through the rows after them,
// into 'out' (room for kStreamInSpare); answers how many.
int StreamFilterRelease(StreamState& s, std::uint8_t* out);
// When the first of it is due on the look clock; -1 for nothing held.
std::int64_t StreamFilterDueNs(const StreamState& s);
// One of the door's bytes through the rows into 'out' (room for
// kStreamGrowthMax); answers how many it became.
int StreamFilterOut(StreamState& s, std::uint8_t byte, std::uint8_t* out);
// Most bytes one of the door's bytes becomes on this line.
int StreamFilterGrowth(const StreamState& s);
// Bytes of the door's output reached the descriptor; whether the output
// written so far ends between every row's frames.
void StreamFilterWrote(StreamState& s, const std::uint8_t* bytes, int count);
bool StreamFilterBetween(const StreamState& s);
