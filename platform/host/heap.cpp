// The host's heap: an arena of conventional-memory size, or what
// DOORKIT_HEAP asks for, taken from the C heap.
#include "platform/host/heap.h"
#include "platform/heap_arena.h"
#include "platform/host/settings.h"

#include <cstdlib>

namespace {

constexpr std::size_t kAlign = 16;

unsigned char* gMemory = nullptr;

// A heap used before the platform starts (a test, a tool) has the default size.
struct DefaultArena {
    DefaultArena() { HeapReset(kDefaultHeapBytes); }
} gDefaultArena;

}  // namespace

std::size_t HeapSizeSetting() {
    return static_cast<std::size_t>(SettingNumber("HEAP", 0, 64L * 1024 * 1024, static_cast<long>(kDefaultHeapBytes)));
}

void HeapReset(std::size_t bytes) {
    std::free(gMemory);
    bytes = bytes / kAlign * kAlign;
    gMemory = static_cast<unsigned char*>(std::aligned_alloc(kAlign, bytes + kAlign));
    HeapArenaUse(gMemory, bytes);
}
