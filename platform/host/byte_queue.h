// A fixed ring of bytes between an endpoint's descriptor and its UART.
// Overflow is refused, never grown: the writer asks for room first.
#pragma once

#include <cstdint>

constexpr int kByteQueueCapacity = 8192;

struct ByteQueue {
    std::uint8_t bytes[kByteQueueCapacity];
    int head = 0;   // index of the oldest byte
    int count = 0;  // bytes held
};

inline int QueueRoom(const ByteQueue& q) { return kByteQueueCapacity - q.count; }

inline void QueueClear(ByteQueue& q) {
    q.head = 0;
    q.count = 0;
}

// Appends what fits of 'bytes'; answers how many fitted.
inline int QueuePush(ByteQueue& q, const std::uint8_t* bytes, int n) {
    int taken = 0;
    while (taken < n && q.count < kByteQueueCapacity) {
        q.bytes[(q.head + q.count) % kByteQueueCapacity] = bytes[taken++];
        ++q.count;
    }
    return taken;
}

// The oldest bytes that lie in one piece, and how many.
inline const std::uint8_t* QueueFront(const ByteQueue& q, int* n) {
    int toEnd = kByteQueueCapacity - q.head;
    *n = q.count < toEnd ? q.count : toEnd;
    return q.bytes + q.head;
}

inline void QueueDrop(ByteQueue& q, int n) {
    if (n > q.count) n = q.count;
    q.head = (q.head + n) % kByteQueueCapacity;
    q.count -= n;
    if (q.count == 0) q.head = 0;
}

// Moves up to 'max' of the oldest bytes to 'out'; answers how many.
inline int QueueTake(ByteQueue& q, std::uint8_t* out, int max) {
    int n = 0;
    while (n < max && q.count > 0) {
        out[n++] = q.bytes[q.head];
        QueueDrop(q, 1);
    }
    return n;
}
