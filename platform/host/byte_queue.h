// The one ring of bytes: the endpoints' queues, the COM ports' line
// buffers between the line thread and the emulated PC, and the FOSSIL
// driver's buffers. One writer and one reader, on one thread or two: each
// side moves only its own counter, so a ring between two threads needs no
// lock. Overflow is refused, never grown: the writer asks for room first.
#pragma once

#include <atomic>
#include <cstdint>

template <int N>
struct ByteRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "a ring's size is a power of two");
    // Zero from the start, so a ring in static storage needs no code to set
    // it up: its pages stay untouched, and cost nothing, until bytes pass.
    std::uint8_t bytes[N]{};
    std::atomic<std::uint32_t> written{0};  // bytes ever put in; moved by the writer only
    std::atomic<std::uint32_t> read{0};     // bytes ever taken out; moved by the reader only
};

constexpr int kByteQueueCapacity = 8192;
using ByteQueue = ByteRing<kByteQueueCapacity>;

template <int N>
inline int QueueCount(const ByteRing<N>& q) {
    return static_cast<int>(q.written.load(std::memory_order_acquire) - q.read.load(std::memory_order_acquire));
}

template <int N>
inline int QueueRoom(const ByteRing<N>& q) {
    return N - QueueCount(q);
}

// Only while neither side is using the ring.
// A ring already at zero is left unwritten, so clearing one never used
// does not make its page resident.
template <int N>
inline void QueueClear(ByteRing<N>& q) {
    if (q.written.load(std::memory_order_relaxed) != 0) q.written.store(0, std::memory_order_relaxed);
    if (q.read.load(std::memory_order_relaxed) != 0) q.read.store(0, std::memory_order_release);
}

// Appends what fits of 'bytes'; answers how many fitted.
template <int N>
inline int QueuePush(ByteRing<N>& q, const std::uint8_t* bytes, int n) {
    std::uint32_t w = q.written.load(std::memory_order_relaxed);
    int room = N - static_cast<int>(w - q.read.load(std::memory_order_acquire));
    int taken = n < room ? n : room;
    for (int i = 0; i < taken; ++i) q.bytes[(w + static_cast<std::uint32_t>(i)) % N] = bytes[i];
    if (taken > 0) q.written.store(w + static_cast<std::uint32_t>(taken), std::memory_order_release);
    return taken;
}

// The oldest bytes that lie in one piece, and how many.
template <int N>
inline const std::uint8_t* QueueFront(const ByteRing<N>& q, int* n) {
    std::uint32_t r = q.read.load(std::memory_order_relaxed);
    int count = static_cast<int>(q.written.load(std::memory_order_acquire) - r);
    int toEnd = N - static_cast<int>(r % N);
    *n = count < toEnd ? count : toEnd;
    return q.bytes + r % N;
}

template <int N>
inline void QueueDrop(ByteRing<N>& q, int n) {
    std::uint32_t r = q.read.load(std::memory_order_relaxed);
    int count = static_cast<int>(q.written.load(std::memory_order_acquire) - r);
    if (n > count) n = count;
    if (n > 0) q.read.store(r + static_cast<std::uint32_t>(n), std::memory_order_release);
}

// Copies up to 'max' of the oldest bytes to 'out', leaving them in place.
template <int N>
inline int QueuePeek(const ByteRing<N>& q, std::uint8_t* out, int max) {
    std::uint32_t r = q.read.load(std::memory_order_relaxed);
    int count = static_cast<int>(q.written.load(std::memory_order_acquire) - r);
    int n = count < max ? count : max;
    for (int i = 0; i < n; ++i) out[i] = q.bytes[(r + static_cast<std::uint32_t>(i)) % N];
    return n;
}

// Moves up to 'max' of the oldest bytes to 'out'; answers how many.
template <int N>
inline int QueueTake(ByteRing<N>& q, std::uint8_t* out, int max) {
    int n = QueuePeek(q, out, max);
    QueueDrop(q, n);
    return n;
}
