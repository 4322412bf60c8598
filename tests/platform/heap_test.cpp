/*
 * Exercises the heap through its own bookkeeping: a test sizes the arena with HeapReset, then
 * checks the pointers from HeapAlloc against the largest free block HeapMaxAvail reports. The
 * arena is shared state, so the fixture resets the world after each test.
 */
#include <gtest/gtest.h>

#include "platform/host/heap.h"
#include "platform/memory.h"
#include "support/world_reset.h"

namespace {

class Heap : public ::testing::Test {
protected:
    void TearDown() override { WorldReset(); }
};

TEST_F(Heap, LargestFreeBlockShrinksAndGrowsBack) {
    HeapReset(4096);
    std::size_t all = HeapMaxAvail();
    EXPECT_GT(all, 4000u);
    void* a = HeapAlloc(100);
    void* b = HeapAlloc(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(HeapMaxAvail(), all - 200);
    HeapFree(a);
    HeapFree(b);
    EXPECT_EQ(HeapMaxAvail(), all);
}

TEST_F(Heap, FirstFitReusesTheFirstHoleThatFits) {
    HeapReset(4096);
    void* a = HeapAlloc(64);
    void* b = HeapAlloc(64);
    void* c = HeapAlloc(64);
    HeapFree(a);
    HeapFree(c);
    // Both freed holes can hold 32 bytes; a's comes first, so its address must be the answer.
    EXPECT_EQ(HeapAlloc(32), a);
    HeapFree(b);
}

TEST_F(Heap, TooSmallAnswersNoneNeverCrashes) {
    HeapReset(256);
    EXPECT_EQ(HeapAlloc(1000), nullptr);
    int granted = 0;
    while (HeapAlloc(16) != nullptr) ++granted;
    EXPECT_GT(granted, 0);
    // Once 16 bytes are refused, no smaller remainder may be reported or granted either.
    EXPECT_EQ(HeapMaxAvail(), 0u);
    EXPECT_EQ(HeapAlloc(1), nullptr);
    HeapReset(0);
    EXPECT_EQ(HeapAlloc(1), nullptr);
    EXPECT_EQ(HeapMaxAvail(), 0u);
    HeapFree(nullptr);
}

TEST_F(Heap, MaxAvailIsReallyAllocatable) {
    HeapReset(8192);
    HeapAlloc(100);
    std::size_t max = HeapMaxAvail();
    EXPECT_NE(HeapAlloc(max), nullptr);
    EXPECT_EQ(HeapAlloc(1), nullptr);
}

}  // namespace
