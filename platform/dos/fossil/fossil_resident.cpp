// FOSSIL.COM [PORT...] | /U: the kit's resident FOSSIL driver for DOS. Run
// once, it takes interrupt 14h for the COM ports given (1 to 4, COM1 when
// none is given; "3:3E8:5" puts COM3 at port 3E8h on IRQ 5) and stays
// resident; run again, it says it is there already and leaves; with /U it
// takes the resident driver out again if the vectors are still its own.
// A port itself is taken over when a program first activates or
// initialises it, and given back by function 05h.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/fossil/fossil_line.h"
#include "platform/fossil_service.h"
#include "platform/heap_arena.h"
#include "platform/ports.h"

extern "C" void FossilEntry();
extern "C" void FossilTimerEntry();
extern "C" char __bss_end[];

// The caller's registers as the entry stored them, the answer too; the
// handlers the driver replaced, as far addresses (offset, then segment).
extern "C" {
std::uint16_t FossilCallAx, FossilCallBx, FossilCallCx, FossilCallDx, FossilCallDi, FossilCallEs;
std::uint8_t FossilChain;
std::uint16_t FossilPrevious[2], FossilPreviousTimer[2];
extern const char FossilName[] = "door kit FOSSIL.COM";
}

namespace {

constexpr std::uint8_t kSerialVector = 0x14, kTimerVector = 0x1C;
constexpr std::uint16_t kSignatureOffset = 6;
// The driver's own function: the resident copy takes itself out (BX the
// key), answering its segment, or 0 when a vector is no longer its own.
constexpr std::uint8_t kUnloadFunction = 0xFE;
constexpr std::uint16_t kUnloadKey = 0x4B44;
constexpr std::uint16_t kUnloadHeard = 0x444B;  // BX of its answer
// A block is copied between the caller's memory and the driver's segment,
// since its code reaches only its own, this much at a time.
constexpr std::uint16_t kStageBytes = 256;
constexpr std::uint16_t kEnvironmentOffset = 0x2C;
constexpr std::uintptr_t kParagraph = 16;
// Per port served, two buffers and the heap's records of them.
constexpr std::size_t kArenaPerPort = 2 * kFossilDosBufferSize + 64;

struct PortPlace {
    std::uint16_t base;
    std::uint8_t irq;
};
constexpr PortPlace kStandardPlaces[kFossilPorts] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

std::uint8_t gStage[kStageBytes];

std::uint8_t FarReadByte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0" : "=q"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
    return value;
}

void FarWriteByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)" : : "r"(segment), "r"(std::uint32_t{offset}), "q"(value) : "memory");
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

// The vector as the vector table holds it: segment high, offset low.
std::uint32_t VectorOf(std::uint8_t number) {
    return static_cast<std::uint32_t>(FarReadWord(0, static_cast<std::uint16_t>(number * 4 + 2))) << 16 |
           FarReadWord(0, static_cast<std::uint16_t>(number * 4));
}

std::uint32_t Own(void (*entry)()) {
    return static_cast<std::uint32_t>(DosSegment()) << 16 |
           static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(entry));
}

void Remember(std::uint8_t number, std::uint16_t* previous) {
    std::uint32_t v = VectorOf(number);
    previous[0] = static_cast<std::uint16_t>(v);
    previous[1] = static_cast<std::uint16_t>(v >> 16);
}

void PointBack(std::uint8_t number, const std::uint16_t* previous) {
    std::uint16_t ax = static_cast<std::uint16_t>(0x2500 | number);
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds" : "+a"(ax) : "r"(previous[1]), "d"(previous[0]) : "memory", "cc");
}

// A FOSSIL driver already answers interrupt 14h: its entry carries the
// signature.
bool DriverThere() {
    std::uint32_t v = VectorOf(kSerialVector);
    return FarReadWord(static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v + kSignatureOffset)) ==
           kFossilServiceSignature;
}

// In the resident copy: every vector still leads here (no program hooked
// one after the driver), so the driver can leave, its ports given back.
std::uint16_t Unload() {
    if (VectorOf(kSerialVector) != Own(FossilEntry) || VectorOf(kTimerVector) != Own(FossilTimerEntry)) return 0;
    if (!FossilDosLinesOwn()) return 0;
    FossilDosRelease();
    DisableInterrupts();
    PointBack(kSerialVector, FossilPrevious);
    PointBack(kTimerVector, FossilPreviousTimer);
    EnableInterrupts();
    return DosSegment();
}

void ServeBlockRead(SerialCallRegisters& regs, std::uint16_t signature) {
    std::uint16_t asked = regs.cx, done = 0;
    SerialCallRegisters part = regs;
    while (done < asked) {
        part = regs;
        part.cx = static_cast<std::uint16_t>(asked - done < kStageBytes ? asked - done : kStageBytes);
        part.into = gStage;
        FossilServiceServe(part, signature);
        for (std::uint16_t i = 0; i < part.ax; ++i)
            FarWriteByte(FossilCallEs, static_cast<std::uint16_t>(FossilCallDi + done + i), gStage[i]);
        done = static_cast<std::uint16_t>(done + part.ax);
        if (part.ax < part.cx) break;
    }
    regs = part;
    regs.cx = asked;
    regs.ax = done;
}

void ServeBlockWrite(SerialCallRegisters& regs, std::uint16_t signature) {
    std::uint16_t asked = regs.cx, done = 0;
    SerialCallRegisters part = regs;
    do {
        part = regs;
        part.cx = static_cast<std::uint16_t>(asked - done < kStageBytes ? asked - done : kStageBytes);
        for (std::uint16_t i = 0; i < part.cx; ++i)
            gStage[i] = FarReadByte(FossilCallEs, static_cast<std::uint16_t>(FossilCallDi + done + i));
        part.esDi = gStage;
        FossilServiceServe(part, signature);
        done = static_cast<std::uint16_t>(done + part.ax);
        // A part that did not all fit ends the block: the rest waits for
        // the caller's next call rather than for the line.
    } while (part.ax == part.cx && done < asked && FossilLineRoom(regs.dx + 1) > 0);
    regs = part;
    regs.cx = asked;
    regs.ax = done;
}

void ServeInformation(SerialCallRegisters& regs, std::uint16_t signature) {
    regs.into = gStage;
    if (regs.cx > kStageBytes) regs.cx = kStageBytes;
    FossilServiceServe(regs, signature);
    for (std::uint16_t i = 0; i < regs.ax; ++i) FarWriteByte(FossilCallEs, static_cast<std::uint16_t>(FossilCallDi + i), gStage[i]);
}

}  // namespace

extern "C" void FossilInterrupt() {
    SerialCallRegisters regs;
    regs.ax = FossilCallAx;
    regs.bx = FossilCallBx;
    regs.cx = FossilCallCx;
    regs.dx = FossilCallDx;
    FossilChain = 0;
    auto function = static_cast<std::uint8_t>(regs.ax >> 8);
    bool port = regs.dx < kFossilPorts && FossilLineServes(regs.dx + 1);
    bool served = true;
    if (function == kUnloadFunction && regs.bx == kUnloadKey) {
        regs.ax = Unload();
        regs.bx = kUnloadHeard;
    } else if (function == 0x18 && port) {
        ServeBlockRead(regs, kFossilServiceSignature);
    } else if (function == 0x19 && port) {
        ServeBlockWrite(regs, kFossilServiceSignature);
    } else if (function == 0x1B && port) {
        ServeInformation(regs, kFossilServiceSignature);
    } else {
        if (function == 0x16)
            regs.tick = reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(FossilCallEs) << 16 | regs.dx);
        served = FossilServiceServe(regs, kFossilServiceSignature);
    }
    if (!served) {
        FossilChain = 1;
        return;
    }
    FossilCallAx = regs.ax;
    FossilCallBx = regs.bx;
    FossilCallCx = regs.cx;
    FossilCallDx = regs.dx;
}

extern "C" void FossilTimer() { FossilServiceTick(); }

namespace {

std::uint8_t Upper(char c) { return static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// Hex digits up to the next ':' or the end; false on anything else.
bool ReadNumber(const char*& p, int radix, std::uint16_t& value) {
    value = 0;
    int digits = 0;
    for (; *p != '\0' && *p != ':'; ++p, ++digits) {
        std::uint8_t c = Upper(*p);
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' && radix == 16 ? c - 'A' + 10 : -1;
        if (d < 0 || digits >= 4) return false;
        value = static_cast<std::uint16_t>(value * radix + d);
    }
    return digits > 0;
}

// "2", "COM2", "2:2F8:3": the port and where it is; false when the word
// is none of these.
bool ReadPort(const char* word, int& port, PortPlace& place) {
    const char* p = word;
    if (Upper(p[0]) == 'C' && Upper(p[1]) == 'O' && Upper(p[2]) == 'M') p += 3;
    if (*p < '1' || *p > '4') return false;
    port = *p++ - '0';
    place = kStandardPlaces[port - 1];
    if (*p == '\0') return true;
    std::uint16_t base = 0, irq = 0;
    if (*p++ != ':' || !ReadNumber(p, 16, base) || *p++ != ':' || !ReadNumber(p, 10, irq) || *p != '\0') return false;
    if (irq > 15) return false;
    place = PortPlace{base, static_cast<std::uint8_t>(irq)};
    return true;
}

int UnloadResident() {
    // Asked through the vector as it is now: a program that hooked it after
    // the driver passes the call on, and the driver answers that it cannot.
    DosRegs r = DosInterrupt(kSerialVector, static_cast<std::uint16_t>(kUnloadFunction << 8), kUnloadKey);
    if (r.bx != kUnloadHeard) {
        Say(DriverThere() ? "The resident FOSSIL driver is not this one: it cannot be unloaded from here.\r\n"
                          : "No FOSSIL driver is resident.\r\n");
        return 1;
    }
    if (r.ax == 0) {
        Say("The FOSSIL driver cannot be unloaded: a program took its vectors after it.\r\n");
        return 1;
    }
    std::uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(r.ax) : "memory", "cc");
    Say("FOSSIL driver unloaded.\r\n");
    return 0;
}

void SayUsage() {
    Say("Usage: FOSSIL [port...] | FOSSIL /U\r\n"
        "  port: 1 to 4 or COM1 to COM4 (COM1 when none is given), or n:base:irq\r\n"
        "        as 3:3E8:5 for a port off its standard address (hex) and IRQ\r\n"
        "  /U:   unload the resident driver\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] == '/' && Upper(argv[1][1]) == 'U' && argv[1][2] == '\0') return UnloadResident();
    int ports[kFossilPorts];
    PortPlace places[kFossilPorts];
    int served = 0;
    for (int i = 1; i < argc; ++i) {
        int port = 0;
        PortPlace place{};
        bool again = false;
        if (!ReadPort(argv[i], port, place)) {
            SayUsage();
            return 1;
        }
        for (int j = 0; j < served; ++j) again = again || ports[j] == port;
        if (again || served == kFossilPorts) {
            SayUsage();
            return 1;
        }
        ports[served] = port;
        places[served++] = place;
    }
    if (served == 0) {
        ports[served] = 1;
        places[served++] = kStandardPlaces[0];
    }
    if (DriverThere()) {
        Say("A FOSSIL driver is already resident.\r\n");
        return 0;
    }
    // The buffers' arena follows the program's .bss: what stays resident
    // grows with the ports served.
    auto arena = (reinterpret_cast<std::uintptr_t>(__bss_end) + kParagraph - 1) / kParagraph * kParagraph;
    std::size_t arenaBytes = kArenaPerPort * static_cast<std::size_t>(served);
    HeapArenaUse(reinterpret_cast<void*>(arena), arenaBytes);
    FossilDosStart();
    FossilServiceReset();
    for (int i = 0; i < served; ++i) FossilDosServe(ports[i], places[i].base, places[i].irq);
    DisableInterrupts();
    Remember(kSerialVector, FossilPrevious);
    Remember(kTimerVector, FossilPreviousTimer);
    DosPointVector(kSerialVector, FossilEntry);
    DosPointVector(kTimerVector, FossilTimerEntry);
    EnableInterrupts();
    // What stays: the PSP, the code, the data and .bss (the stacks among
    // them) and the buffers' arena; the environment goes back to DOS.
    auto bytes = static_cast<std::uint32_t>((arena + arenaBytes + kParagraph - 1) / kParagraph * kParagraph);
    Say("FOSSIL driver resident on COM");
    for (int i = 0; i < served; ++i) {
        if (i > 0) Say(", COM");
        SayNumber(static_cast<std::uint32_t>(ports[i]));
    }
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
