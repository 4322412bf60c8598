// What the DOS platform files share: the interrupt call with every register
// a service needs, and the far memory outside the program's segment.
#pragma once

#include <cstdint>

// The layout start.S reads and writes; keep the two in step.
struct DosRegs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    std::uint16_t es = 0;     // answered only
    std::uint16_t flags = 0;  // answered only
    std::uint8_t vector = 0;
};
static_assert(sizeof(DosRegs) == 18);

constexpr std::uint16_t kCarryFlag = 0x0001;
constexpr std::uint16_t kZeroFlag = 0x0040;

extern "C" void DosCall(DosRegs* regs);

// Runs interrupt 'vector' with AX and the other registers given.
inline DosRegs DosInterrupt(std::uint8_t vector, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                            std::uint16_t dx = 0) {
    DosRegs r;
    r.vector = vector;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    DosCall(&r);
    return r;
}

// The program's code segment, where its routines and vector entries are; in
// a .COM also its data.
inline std::uint16_t DosSegment() {
    std::uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The segment of the program's data, where DS, ES and SS point.
inline std::uint16_t DosDataSegment() {
    std::uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// The program's PSP (its command tail, environment and memory block), kept
// by the start-up.
extern "C" std::uint16_t DosPspSegment;

inline std::uint16_t FarReadWord(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0" : "=r"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
    return value;
}

inline void FarWriteWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)" : : "r"(segment), "r"(std::uint32_t{offset}), "r"(value) : "memory");
}

// Copies 'words' words from 'source' to 'target' inside one far segment,
// forwards, as a screen scrolls up.
inline void FarCopyWords(std::uint16_t segment, std::uint16_t target, std::uint16_t source, std::uint16_t words) {
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %w0, %%ds\n\t"
        "movw %w0, %%es\n\t"
        "cld\n\t"
        "rep movsw\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+r"(segment), "+D"(target), "+S"(source), "+c"(words)
        :
        : "memory");
}

// Fills 'words' words at 'target' in a far segment with 'value'.
inline void FarFillWords(std::uint16_t segment, std::uint16_t target, std::uint16_t value, std::uint16_t words) {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w0, %%es\n\t"
        "cld\n\t"
        "rep stosw\n\t"
        "popw %%es"
        : "+r"(segment), "+D"(target), "+c"(words)
        : "a"(value)
        : "memory");
}

// Top of the stack as the program started, and the arena for the heap.
extern "C" std::uint32_t DosStackTop;
