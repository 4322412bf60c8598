// The heap on DOS: the arena is the memory between the program's end and
// its stack.
#include "platform/heap_arena.h"

#include <cstdint>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

extern "C" char __bss_end[];

namespace {

constexpr std::uintptr_t kParagraph = 16;
// Room left under the stack's top for the stack itself.
constexpr std::uint32_t kStackBytes = 8 * 1024;

}  // namespace

void DosHeapStart() {
    auto start = (reinterpret_cast<std::uintptr_t>(__bss_end) + kParagraph - 1) / kParagraph * kParagraph;
    std::uintptr_t end = DosStackTop > kStackBytes ? DosStackTop - kStackBytes : 0;
    HeapArenaUse(reinterpret_cast<void*>(start), end > start ? end - start : 0);
}
