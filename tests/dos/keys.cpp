// KEYS FILE: types ahead. FILE holds BIOS key words (character, then scan
// code); they go into a keyboard buffer this program leaves resident, since
// the BIOS's own holds only 15 keys. The buffer pointers at 0040:0080 and
// 0040:0082 name it, so the BIOS hands the keys out as if they were typed.
#include "platform/dos.h"
#include "platform/dos/dos_call.h"

namespace {

constexpr std::uint16_t kBiosData = 0x40;
constexpr std::uint16_t kHead = 0x1A;
constexpr std::uint16_t kTail = 0x1C;
constexpr std::uint16_t kBufferStart = 0x80;
constexpr std::uint16_t kBufferEnd = 0x82;
constexpr std::uint16_t kMaxKeys = 2048;

// One spare word: the BIOS calls a buffer full when its tail is one word
// short of its head.
std::uint16_t gWords[kMaxKeys + 1];

std::uint16_t Near(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    DosRegs opened = DosInterrupt(0x21, 0x3D00, 0, 0, Near(argv[1]));
    if ((opened.flags & kCarryFlag) != 0) return 1;
    std::uint16_t* words = gWords;
    DosRegs read = DosInterrupt(0x21, 0x3F00, opened.ax, kMaxKeys * 2, Near(words));
    DosInterrupt(0x21, 0x3E00, opened.ax);
    if ((read.flags & kCarryFlag) != 0) return 1;
    std::uint16_t count = read.ax / 2;

    // The buffer as an offset from the BIOS data segment.
    std::uint32_t linear = static_cast<std::uint32_t>(DosSegment()) * 16 + Near(words);
    std::uint32_t start = linear - kBiosData * 16;
    std::uint32_t end = start + (count + 1) * 2;
    if (end > 0xFFFF) return 1;
    asm volatile("cli");
    FarWriteWord(kBiosData, kBufferStart, static_cast<std::uint16_t>(start));
    FarWriteWord(kBiosData, kBufferEnd, static_cast<std::uint16_t>(end));
    FarWriteWord(kBiosData, kHead, static_cast<std::uint16_t>(start));
    FarWriteWord(kBiosData, kTail, static_cast<std::uint16_t>(start + count * 2));
    asm volatile("sti");

    // Stay resident up to the buffer's end, exit code 0.
    std::uint16_t paragraphs = static_cast<std::uint16_t>((Near(words) + (count + 1) * 2 + 15) / 16);
    DosInterrupt(0x21, 0x3100, 0, 0, paragraphs);
    return 1;
}
