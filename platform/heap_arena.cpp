// The heap's arena, the same on every platform: first fit over the memory
// the platform hands over, in whole 16-byte paragraphs with a one-paragraph
// header, so the largest free block is a real, shrinking figure. Each header
// also knows its lower neighbour, so a free merges in constant time.
#include "platform/heap_arena.h"
#include "platform/memory.h"

#include <cstdint>

namespace {

constexpr std::size_t kParagraph = 16;
// Block sizes and distances are kept in 32 bits so that the header stays one
// paragraph; no arena is larger.
constexpr std::size_t kArenaMax = 0xFFFFFFF0u;

struct BlockHeader {
    std::uint32_t size;      // whole block, header included; a multiple of kParagraph
    std::uint32_t previous;  // size of the block just below; 0 for the first
    std::uint32_t free;      // 1 when free
    std::uint32_t unused;
};
static_assert(sizeof(BlockHeader) <= kParagraph);

unsigned char* gArena = nullptr;
std::size_t gArenaBytes = 0;
// No free block starts below this offset, so first fit starts its search
// here: filling the arena block after block costs the same for each block.
std::size_t gFirstFree = 0;

BlockHeader* At(std::size_t offset) { return reinterpret_cast<BlockHeader*>(gArena + offset); }

// Tells the block after 'offset' (if any) how large its lower neighbour is.
void LinkNext(std::size_t offset) {
    std::size_t next = offset + At(offset)->size;
    if (next < gArenaBytes) At(next)->previous = At(offset)->size;
}

// The first free block at or above 'offset', or gArenaBytes.
std::size_t NextFree(std::size_t offset) {
    while (offset + kParagraph <= gArenaBytes && At(offset)->free == 0) offset += At(offset)->size;
    return offset < gArenaBytes ? offset : gArenaBytes;
}

// Whether 'offset' is the start of a block in use that this heap gave out:
// its neighbours' records must agree with its own.
bool IsBlockInUse(std::size_t offset) {
    if (offset % kParagraph != 0 || offset + kParagraph > gArenaBytes) return false;
    const BlockHeader* b = At(offset);
    if (b->free != 0 || b->size < kParagraph || b->size % kParagraph != 0 || b->size > gArenaBytes - offset) return false;
    if (b->previous > offset || (offset == 0) != (b->previous == 0)) return false;
    if (offset > 0 && At(offset - b->previous)->size != b->previous) return false;
    std::size_t next = offset + b->size;
    return next == gArenaBytes || At(next)->previous == b->size;
}

}  // namespace

void HeapArenaUse(void* base, std::size_t bytes) {
    if (bytes > kArenaMax) bytes = kArenaMax;
    gArena = static_cast<unsigned char*>(base);
    gArenaBytes = base != nullptr ? bytes / kParagraph * kParagraph : 0;
    gFirstFree = 0;
    if (gArenaBytes >= kParagraph) *At(0) = BlockHeader{static_cast<std::uint32_t>(gArenaBytes), 0, 1, 0};
}

void* HeapAlloc(std::size_t bytes) {
    if (bytes > gArenaBytes) return nullptr;
    std::size_t need = kParagraph + (bytes + kParagraph - 1) / kParagraph * kParagraph;
    for (std::size_t off = gFirstFree; off + kParagraph <= gArenaBytes; off += At(off)->size) {
        BlockHeader* b = At(off);
        if (b->free == 0 || b->size < need) continue;
        if (b->size - need >= kParagraph) {
            *At(off + need) = BlockHeader{static_cast<std::uint32_t>(b->size - need), static_cast<std::uint32_t>(need), 1, 0};
            b->size = static_cast<std::uint32_t>(need);
            LinkNext(off + need);
        }
        b->free = 0;
        if (off == gFirstFree) gFirstFree = NextFree(off);
        return gArena + off + kParagraph;
    }
    return nullptr;
}

void HeapFree(void* block) {
    if (block == nullptr || gArena == nullptr) return;
    auto* p = static_cast<unsigned char*>(block);
    if (p < gArena + kParagraph || p >= gArena + gArenaBytes) return;
    std::size_t off = static_cast<std::size_t>(p - gArena) - kParagraph;
    if (!IsBlockInUse(off)) return;  // not a block this heap gave out
    BlockHeader* b = At(off);
    b->free = 1;
    std::size_t next = off + b->size;
    if (next < gArenaBytes && At(next)->free != 0) b->size += At(next)->size;
    if (off > 0 && At(off - b->previous)->free != 0) {
        off -= b->previous;
        At(off)->size += b->size;
    }
    LinkNext(off);
    if (off < gFirstFree) gFirstFree = off;
}

std::size_t HeapMaxAvail() {
    std::size_t best = 0;
    for (std::size_t off = gFirstFree; off + kParagraph <= gArenaBytes; off += At(off)->size)
        if (At(off)->free != 0 && At(off)->size - kParagraph > best) best = At(off)->size - kParagraph;
    return best;
}
