// The ring and the stream record in static storage are set up by the
// compiler, not by start-up code, so the records of ports never used are
// never written and cost no memory.
#include "platform/host/byte_queue.h"
#include "platform/host/endpoint_stream.h"

#include <gtest/gtest.h>

namespace {

// These fail to compile when the records come to need start-up code.
constinit ByteRing<16> gRing;
constinit StreamState gStream;

TEST(ByteRing, StaticRecordsStartEmpty) {
    EXPECT_EQ(QueueCount(gRing), 0);
    EXPECT_EQ(QueueRoom(gRing), 16);
    EXPECT_FALSE(gStream.open.load());
    EXPECT_EQ(QueueCount(gStream.in), 0);
    EXPECT_EQ(QueueCount(gStream.out), 0);
    EXPECT_EQ(QueueCount(gStream.replies), 0);
}

TEST(ByteRing, ClearEmptiesAUsedRingAndAFreshOne) {
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int used : {0, 5, 12}) {
        ByteRing<16> ring;
        QueuePush(ring, bytes, used);
        QueueDrop(ring, used / 2);
        QueueClear(ring);
        EXPECT_EQ(QueueCount(ring), 0) << used;
        EXPECT_EQ(QueueRoom(ring), 16) << used;
        // A cleared ring starts at its first byte again.
        EXPECT_EQ(QueuePush(ring, bytes, 12), 12) << used;
        int n = 0;
        const std::uint8_t* front = QueueFront(ring, &n);
        EXPECT_EQ(n, 12) << used;
        EXPECT_EQ(front, ring.bytes) << used;
        EXPECT_EQ(front[11], 12) << used;
    }
}

}  // namespace
