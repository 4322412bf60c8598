// HOLD KIB: a resident program that keeps memory back, so that the next
// program DOS starts finds KIB kilobytes free (less the block of its own
// environment). It grows its own block to all DOS has, then gives back the
// last KIB and stays resident with the rest: no hole is left below.
#include "platform/dos/dos_call.h"

namespace {

constexpr std::uint16_t kParagraphsPerKiB = 64;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    std::uint32_t kib = 0;
    for (const char* p = argv[1]; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 1;
        kib = kib * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    if (kib > 640) return 1;
    auto leave = static_cast<std::uint16_t>(kib * kParagraphsPerKiB);
    // Function 4Ah with ES = the PSP; too much asked answers the most in BX.
    auto resize = [](std::uint16_t paragraphs) {
        std::uint16_t ax = 0x4A00, bx = paragraphs;
        std::uint8_t failed;
        asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es\n\tsetc %b2"
                     : "+a"(ax), "+b"(bx), "=q"(failed)
                     : "r"(DosPspSegment)
                     : "memory", "cc");
        return failed ? bx : paragraphs;
    };
    std::uint16_t most = resize(0xFFFF);
    // The block past this one needs its own paragraph of header.
    if (most < leave + 1 + 0x1000) return 1;
    std::uint16_t keep = static_cast<std::uint16_t>(most - leave - 1);
    if (resize(keep) != keep) return 1;
    DosInterrupt(0x21, 0x3100, 0, 0, keep);
    return 1;
}
