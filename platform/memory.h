// The platform heap: one arena of conventional-memory size, first fit.
#pragma once

#include <cstddef>

// A block of at least 'bytes', or nullptr when no free block is large enough.
void* HeapAlloc(std::size_t bytes);
void HeapFree(void* block);
// The size of the largest block HeapAlloc could give now.
std::size_t HeapMaxAvail();
