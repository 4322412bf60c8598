// What the start-up says when DOS granted too little memory for the door's
// data segment. It runs on the start-up's small stack before .bss is
// cleared, so it keeps to its own locals and calls DOS itself.
#include <cstdint>

namespace {

constexpr std::uint32_t kParagraphsPerKiB = 64;
// The code and PSP below the data segment, and the whole segment itself.
constexpr std::uint32_t kDataParagraphs = 0x1000;

int AppendText(char* out, int at, const char* text) {
    while (*text != '\0') out[at++] = *text++;
    return at;
}

int AppendNumber(char* out, int at, std::uint32_t n) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) out[at++] = digits[--count];
    return at;
}

}  // namespace

extern "C" [[noreturn]] void DosMemoryShort(std::uint32_t psp, std::uint32_t data, std::uint32_t top) {
    std::uint32_t need = data - psp + kDataParagraphs;
    std::uint32_t have = top > psp ? top - psp : 0;
    char line[96];
    int n = AppendText(line, 0, "Not enough memory to run the door: it needs ");
    n = AppendNumber(line, n, (need + kParagraphsPerKiB - 1) / kParagraphsPerKiB);
    n = AppendText(line, n, " KiB, DOS has ");
    n = AppendNumber(line, n, have / kParagraphsPerKiB);
    n = AppendText(line, n, " KiB free\r\n");
    // Standard error: the screen even when the output is redirected.
    std::uint16_t ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax) : "b"(std::uint16_t{2}), "c"(static_cast<std::uint16_t>(n)), "d"(line) : "memory", "cc");
    asm volatile("int $0x21" : : "a"(std::uint16_t{0x4C01}));
    for (;;) {
    }
}
