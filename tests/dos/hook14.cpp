// HOOK14: stays resident in front of whatever answers interrupt 14h, passing
// every call on, as a program loaded after a FOSSIL driver may. The driver
// can then no longer be unloaded.
#include <cstdint>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

extern "C" char __bss_end[];
extern "C" void HookEntry();
extern "C" {
std::uint16_t HookPrevious[2];  // offset, segment
}

asm(R"(
    .pushsection .text.HookEntry, "ax"
    .globl HookEntry
HookEntry:
    ljmpw   *%cs:HookPrevious
    .popsection
)");

int main() {
    DosRegs r = DosInterrupt(0x21, 0x3514);
    HookPrevious[0] = r.bx;
    HookPrevious[1] = r.es;
    DosPointVector(0x14, HookEntry);
    auto paragraphs = static_cast<std::uint16_t>((reinterpret_cast<std::uintptr_t>(__bss_end) + 15) / 16);
    DosInterrupt(0x21, 0x3100, 0, 0, paragraphs);
    return 0;
}
