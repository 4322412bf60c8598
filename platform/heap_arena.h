// The heap's arena: the platform hands over one stretch of memory and the
// heap verbs of platform/memory.h share it out.
#pragma once

#include <cstddef>

// Makes the 'bytes' at 'base' (aligned to 16) the arena, all of it free;
// whatever the old arena held is gone.
void HeapArenaUse(void* base, std::size_t bytes);
