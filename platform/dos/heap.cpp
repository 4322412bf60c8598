// The heap: first fit over the memory between the program's end and its
// stack, in whole paragraphs with a one-paragraph header, as on the host.
#include "platform/memory.h"

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

extern "C" char __bss_end[];

namespace {

constexpr std::size_t kParagraph = 16;
// Room left under the stack's top for the stack itself.
constexpr std::uint32_t kStackBytes = 8 * 1024;

struct BlockHeader {
    std::size_t size;  // whole block, header included; a multiple of kParagraph
    std::size_t free;  // 1 when free
};
static_assert(sizeof(BlockHeader) <= kParagraph);

unsigned char* gArena = nullptr;
std::size_t gArenaBytes = 0;

BlockHeader* At(std::size_t offset) { return reinterpret_cast<BlockHeader*>(gArena + offset); }

}  // namespace

void DosHeapStart() {
    auto start = (reinterpret_cast<std::uintptr_t>(__bss_end) + kParagraph - 1) / kParagraph * kParagraph;
    std::uintptr_t end = DosStackTop > kStackBytes ? DosStackTop - kStackBytes : 0;
    gArena = reinterpret_cast<unsigned char*>(start);
    gArenaBytes = end > start ? (end - start) / kParagraph * kParagraph : 0;
    if (gArenaBytes >= kParagraph) {
        At(0)->size = gArenaBytes;
        At(0)->free = 1;
    }
}

void* HeapAlloc(std::size_t bytes) {
    if (bytes > gArenaBytes) return nullptr;
    std::size_t need = kParagraph + (bytes + kParagraph - 1) / kParagraph * kParagraph;
    for (std::size_t off = 0; off + kParagraph <= gArenaBytes; off += At(off)->size) {
        BlockHeader* b = At(off);
        if (b->free == 0 || b->size < need) continue;
        if (b->size - need >= kParagraph) {
            BlockHeader* rest = At(off + need);
            rest->size = b->size - need;
            rest->free = 1;
            b->size = need;
        }
        b->free = 0;
        return gArena + off + kParagraph;
    }
    return nullptr;
}

void HeapFree(void* block) {
    if (block == nullptr || gArena == nullptr) return;
    auto* p = static_cast<unsigned char*>(block);
    if (p < gArena + kParagraph || p >= gArena + gArenaBytes) return;
    std::size_t target = static_cast<std::size_t>(p - gArena) - kParagraph;
    std::size_t previous = gArenaBytes;
    std::size_t off = 0;
    while (off < target && off + kParagraph <= gArenaBytes) {
        previous = off;
        off += At(off)->size;
    }
    if (off != target || At(off)->free != 0) return;  // not a block this heap gave out
    BlockHeader* b = At(off);
    b->free = 1;
    if (off + b->size < gArenaBytes && At(off + b->size)->free != 0) b->size += At(off + b->size)->size;
    if (previous < gArenaBytes && At(previous)->free != 0) At(previous)->size += b->size;
}

std::size_t HeapMaxAvail() {
    std::size_t best = 0;
    for (std::size_t off = 0; off + kParagraph <= gArenaBytes; off += At(off)->size)
        if (At(off)->free != 0 && At(off)->size - kParagraph > best) best = At(off)->size - kParagraph;
    return best;
}
