// Ports as IN and OUT, vectors through DOS, the interrupt flag, and the
// software interrupts of DOS, the multitaskers and the FOSSIL driver as real
// INT calls.
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/ports.h"

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

// The entries of start.S, one per slot, and the routine each one calls.
constexpr int kIrqSlots = 8;
extern "C" const std::uint32_t DosIrqEntries[kIrqSlots];
extern "C" InterruptRoutine DosIrqRoutines[kIrqSlots];
InterruptRoutine DosIrqRoutines[kIrqSlots];

namespace {

// Which vector each slot serves; a routine of the program keeps its slot
// while the vector points at it.
std::int16_t gSlotVector[kIrqSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};

// A vector that is not one of the program's routines travels as its far
// address, segment in the high half, which no routine of a .COM can have.
constexpr std::uintptr_t kNearLimit = 0x10000;

int SlotOf(std::uint8_t number) {
    for (int i = 0; i < kIrqSlots; ++i)
        if (gSlotVector[i] == number) return i;
    return -1;
}

void PointVector(std::uint8_t number, std::uint16_t segment, std::uint16_t offset) {
    // Function 25h takes the address in DS:DX; DS must be the target's segment.
    std::uint16_t ax = static_cast<std::uint16_t>(0x2500 | number);
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w1, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(ax)
        : "r"(segment), "d"(offset)
        : "memory", "cc");
}

}  // namespace

void DosPointVector(std::uint8_t number, void (*entry)()) {
    PointVector(number, DosSegment(), static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(entry)));
}

std::uint8_t PortIn(std::uint16_t address) {
    std::uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(address));
    return value;
}

void PortOut(std::uint16_t address, std::uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(address)); }

// A real PC's wiring cannot be read: a wrong line shows as a deaf port.
void PortLineCheck(std::uint8_t, std::uint8_t, bool) {}

void DisableInterrupts() { asm volatile("cli" ::: "memory"); }

void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

InterruptRoutine GetVector(std::uint8_t number) {
    DosRegs r = DosInterrupt(0x21, static_cast<std::uint16_t>(0x3500 | number));
    int slot = SlotOf(number);
    if (slot >= 0 && r.es == DosSegment() && r.bx == DosIrqEntries[slot]) return DosIrqRoutines[slot];
    auto far = (static_cast<std::uintptr_t>(r.es) << 16) | r.bx;
    return reinterpret_cast<InterruptRoutine>(far);
}

void SetVector(std::uint8_t number, InterruptRoutine routine) {
    auto value = reinterpret_cast<std::uintptr_t>(routine);
    int slot = SlotOf(number);
    if (routine == nullptr || value >= kNearLimit) {
        if (slot >= 0) gSlotVector[slot] = -1;
        PointVector(number, static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value));
        return;
    }
    for (int i = 0; i < kIrqSlots && slot < 0; ++i)
        if (gSlotVector[i] < 0) slot = i;
    if (slot < 0) return;  // every entry is taken: the vector stays as it was
    // The routine is in place before the vector points at its entry.
    DosIrqRoutines[slot] = routine;
    gSlotVector[slot] = number;
    PointVector(number, DosSegment(), static_cast<std::uint16_t>(DosIrqEntries[slot]));
}

void SoftwareInterrupt(std::uint8_t vector, Registers& regs) {
    DosRegs r = DosInterrupt(vector, regs.ax, regs.bx, regs.cx, regs.dx);
    regs.ax = r.ax;
    regs.bx = r.bx;
    regs.cx = r.cx;
    regs.dx = r.dx;
}

// The far entry a FOSSIL driver's timer tick calls for the program's one
// tick routine: the program's data segment and a stack of its own there,
// then the routine, then back with RETF.
extern "C" void DosTickEntry();
extern "C" {
void (*DosTickRoutine)() = nullptr;
}
asm(R"(
    .pushsection .text.DosTickEntry, "ax"
    .globl DosTickEntry
DosTickEntry:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %cs:DosDataWord, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ss, %dx
    movl    %esp, %ecx
    movw    %ax, %ss
    movl    $DosTickStackTop, %esp
    pushl   %edx
    pushl   %ecx
    cld
    calll   *DosTickRoutine
    popl    %ecx
    popl    %edx
    movw    %dx, %ss
    movl    %ecx, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    lretw
    .popsection
    .pushsection .bss.DosTickStack, "aw", @nobits
    .balign 4
    .space  512
DosTickStackTop:
    .popsection
)");

void SerialServiceExchange(SerialCallRegisters& regs) {
    DosRegs r;
    r.vector = 0x14;
    r.ax = regs.ax;
    r.bx = regs.bx;
    r.cx = regs.cx;
    r.dx = regs.dx;
    // ES is the program's segment: DI and DX are offsets into it.
    r.di = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(regs.into != nullptr ? regs.into : regs.esDi));
    if (regs.tick != nullptr) {
        // One routine a program: the entry calls the last one handed over.
        if ((regs.ax & 0xFF) != 0) DosTickRoutine = regs.tick;
        r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(DosTickEntry));
    }
    DosCall(&r);
    regs.ax = r.ax;
    regs.bx = r.bx;
    regs.cx = r.cx;
    regs.dx = r.dx;
}

// Apart from the exchange, so that a door that only calls (the kit's own
// binding) links neither the tick entry nor its stack: a door's heap is
// what the .COM leaves over.
std::uint16_t SerialServiceCall(const SerialRegisters& regs) {
    DosRegs r;
    r.vector = 0x14;
    r.ax = regs.ax;
    r.cx = regs.cx;
    r.dx = regs.dx;
    r.di = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(regs.esDi));
    DosCall(&r);
    return r.ax;
}
