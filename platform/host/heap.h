// Test and start-up access to the platform heap.
#pragma once

#include <cstddef>

constexpr std::size_t kDefaultHeapBytes = 640 * 1024;

// Throws away every block and makes the arena 'bytes' large.
void HeapReset(std::size_t bytes);
// The arena size that DOORKIT_HEAP asks for, or the default.
std::size_t HeapSizeSetting();
