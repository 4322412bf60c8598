// FOSSIL.COM [PORT]: the kit's resident FOSSIL driver for DOS. Run once, it
// takes interrupt 14h for COM PORT (1 to 4, COM1 when none is given) and
// stays resident; run again, it says it is there already and leaves. The
// port itself is taken over when a program first activates or initialises
// it, and given back by function 05h.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/fossil/fossil_line.h"
#include "platform/fossil_service.h"
#include "platform/heap_arena.h"

extern "C" void FossilEntry();
extern "C" char __bss_end[];

// The caller's registers as the entry stored them; AX is the answer too.
extern "C" {
std::uint16_t FossilCallAx, FossilCallCx, FossilCallDx, FossilCallDi, FossilCallEs;
}

namespace {

constexpr std::uint8_t kSerialVector = 0x14;
constexpr std::uint16_t kSignatureOffset = 6;
// A block write is copied into the driver's segment first, since its code
// reaches only its own; one call takes at most this much.
constexpr std::uint16_t kStageBytes = 256;
constexpr std::uint16_t kEnvironmentOffset = 0x2C;
constexpr std::uintptr_t kParagraph = 16;
// Room for two buffers and the heap's own records of them.
constexpr std::size_t kArenaBytes = 2 * kFossilDosBufferSize + 64;

alignas(16) std::uint8_t gArena[kArenaBytes];
std::uint8_t gStage[kStageBytes];

std::uint8_t FarReadByte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0" : "=q"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
    return value;
}

void Say(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) DosInterrupt(0x21, 0x0200, 0, 0, static_cast<std::uint8_t>(*p));
}

void SayNumber(std::uint32_t n) {
    char digits[11];
    int i = 10;
    digits[i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    Say(&digits[i]);
}

// A FOSSIL driver already answers interrupt 14h: its entry carries the
// signature.
bool DriverThere() {
    DosRegs r = DosInterrupt(0x21, static_cast<std::uint16_t>(0x3500 | kSerialVector));
    return FarReadWord(r.es, static_cast<std::uint16_t>(r.bx + kSignatureOffset)) == kFossilServiceSignature;
}

}  // namespace

extern "C" void FossilInterrupt() {
    SerialRegisters regs;
    regs.ax = FossilCallAx;
    regs.cx = FossilCallCx;
    regs.dx = FossilCallDx;
    if ((regs.ax >> 8) == 0x19) {
        std::uint16_t n = regs.cx < kStageBytes ? regs.cx : kStageBytes;
        for (std::uint16_t i = 0; i < n; ++i)
            gStage[i] = FarReadByte(FossilCallEs, static_cast<std::uint16_t>(FossilCallDi + i));
        regs.cx = n;
        regs.esDi = gStage;
    }
    FossilCallAx = FossilServiceAnswer(regs, kFossilServiceSignature);
}

int main(int argc, char** argv) {
    int port = 1;
    if (argc > 2 || (argc == 2 && (argv[1][0] < '1' || argv[1][0] > '4' || argv[1][1] != '\0'))) {
        Say("Usage: FOSSIL [1-4]   (the COM port, COM1 when none is given)\r\n");
        return 1;
    }
    if (argc == 2) port = argv[1][0] - '0';
    if (DriverThere()) {
        Say("A FOSSIL driver is already resident.\r\n");
        return 0;
    }
    HeapArenaUse(gArena, sizeof gArena);
    FossilDosServe(port);
    DosPointVector(kSerialVector, FossilEntry);
    // What stays: the PSP, the code, the data and .bss (the stacks and the
    // buffers among them); the environment goes back to DOS.
    auto bytes = static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(__bss_end) + kParagraph - 1) /
                                            kParagraph * kParagraph);
    Say("FOSSIL driver resident on COM");
    SayNumber(static_cast<std::uint32_t>(port));
    Say(", ");
    SayNumber(bytes);
    Say(" bytes.\r\n");
    std::uint16_t environment = FarReadWord(DosSegment(), kEnvironmentOffset);
    if (environment != 0) {
        std::uint16_t ax = 0x4900;
        asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(environment) : "memory", "cc");
        FarWriteWord(DosSegment(), kEnvironmentOffset, 0);
    }
    DosInterrupt(0x21, 0x3100, 0, 0, static_cast<std::uint16_t>(bytes / kParagraph));
    return 0;
}
