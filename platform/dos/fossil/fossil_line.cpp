// FOSSIL.COM's line: the PC's 8250s through the kit's UART driver, the COM
// ports the driver was loaded for, their buffers from the driver's own
// resident arena; the PC's screen and keyboard through the BIOS.
#include "platform/dos/fossil/fossil_line.h"

#include "comm/uart_driver.h"
#include "platform/dos/dos_call.h"
#include "platform/fossil_service.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/serial_chips.h"

extern "C" const char FossilName[];

namespace {

// Function 0Fh's AL.
constexpr std::uint8_t kFlowXonOutput = 0x01, kFlowCtsRts = 0x02, kFlowXonInput = 0x08;
// The BIOS data area's tick count.
constexpr std::uint16_t kBiosData = 0x40, kTickCount = 0x6C;

bool gServed[kFossilPorts] = {};
// The line as function 00h last set it, per port; speed 0 before.
struct Line {
    std::int32_t speed;
    std::uint8_t dataBits, stopBits;
    char parity;
};
Line gLines[kFossilPorts] = {};
std::uint8_t gFlow[kFossilPorts] = {};
bool gDtr[kFossilPorts] = {};

bool Installed(int port) { return UartPorts[port - 1].Installed.load(); }
std::uint8_t Com(int port) { return static_cast<std::uint8_t>(port); }
std::uint16_t Register(int port, std::uint16_t offset) {
    return static_cast<std::uint16_t>(UartPortTable[port - 1].Base + offset);
}

// The modem control register with DTR as the door set it: the UART driver
// raises it whenever it programs the chip.
void ApplyDtr(int port) {
    std::uint16_t mcr = Register(port, kUartMcr);
    std::uint8_t value = PortIn(mcr);
    PortOut(mcr, static_cast<std::uint8_t>(gDtr[port - 1] ? value | kMcrDtr : value & ~kMcrDtr));
}

void ApplyFlow(int port) {
    std::uint8_t flow = gFlow[port - 1];
    // Whatever the door asks, a door slow to read holds the caller back at
    // the line rather than losing characters once the buffer is full.
    std::uint8_t uart = FlowRts;
    if (flow & kFlowCtsRts) uart |= FlowCts;
    if (flow & (kFlowXonOutput | kFlowXonInput)) uart |= FlowXonXoff;
    UartPorts[port - 1].UartFlow.store(uart);
}

}  // namespace

void FossilDosStart() {
    UartStartup();
    for (bool& s : gServed) s = false;
}

void FossilDosServe(int port, std::uint16_t base, std::uint8_t irq) {
    gServed[port - 1] = true;
    UartPortTable[port - 1].Base = base;
    UartPortTable[port - 1].Irq = irq;
}

bool FossilDosActive() {
    for (int port = 1; port <= kFossilPorts; ++port)
        if (Installed(port)) return true;
    return false;
}

bool FossilDosLinesOwn() {
    for (int port = 1; port <= kFossilPorts; ++port) {
        if (!Installed(port)) continue;
        std::uint8_t irq = UartPortTable[port - 1].Irq;
        auto vector = static_cast<std::uint8_t>(irq > 7 ? kPicSlaveVectors + (irq - 8) : kPicMasterVectors + irq);
        if (GetVector(vector) != UartService) return false;
    }
    return true;
}

void FossilDosRelease() { UartRelease(); }

bool FossilLineServes(int port) { return port >= 1 && port <= kFossilPorts && gServed[port - 1]; }

void FossilLineOpen(int port) {
    if (Installed(port)) return;
    if (!UartInstall(Com(port), kFossilDosBufferSize, kFossilDosBufferSize)) return;
    gFlow[port - 1] = 0;
    gDtr[port - 1] = true;
    ApplyFlow(port);
    gLines[port - 1] = Line{};
}

// The UART driver gives its ports back all at once, as a door's end does;
// a port given back while others stay in use goes back here the same way:
// its IER as found, DTR and RTS raised, and its IRQ line's vector and mask
// once no port left in use shares the line.
void FossilLineClose(int port) {
    if (!Installed(port)) return;
    bool others = false;
    for (int other = 1; other <= kFossilPorts; ++other) others = others || (other != port && Installed(other));
    if (!others) {
        UartRelease();
        return;
    }
    UartPortState& s = UartPorts[port - 1];
    std::uint8_t irq = UartPortTable[port - 1].Irq;
    DisableInterrupts();
    PortOut(Register(port, kUartIer), s.FoundIer);
    std::uint16_t mcr = Register(port, kUartMcr);
    PortOut(mcr, PortIn(mcr) | kMcrDtr | kMcrRts);
    s.Installed.store(false);
    bool shared = false;
    for (int other = 1; other <= kFossilPorts; ++other) shared = shared || (Installed(other) && UartPortTable[other - 1].Irq == irq);
    if (!shared && SavedVector[irq] != nullptr) {
        bool slave = irq > 7;
        SetVector(static_cast<std::uint8_t>(slave ? kPicSlaveVectors + (irq - 8) : kPicMasterVectors + irq), SavedVector[irq]);
        std::uint16_t mask = slave ? kPicSlaveMask : kPicMasterMask;
        PortOut(mask, static_cast<std::uint8_t>(PortIn(mask) | (1u << (irq & 7))));
        SavedVector[irq] = nullptr;
    }
    EnableInterrupts();
    HeapFree(s.InBuffer);
    HeapFree(s.OutBuffer);
    s.InBuffer = nullptr;
    s.OutBuffer = nullptr;
}

void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits) {
    if (!Installed(port)) return;
    Line& l = gLines[port - 1];
    if (speed == l.speed && dataBits == l.dataBits && parity == l.parity && stopBits == l.stopBits) return;
    // Setting the UART empties its buffers: what is queued leaves at the
    // old speed first, while someone is there to receive it.
    while (FossilLineQueued(port) > 0 && (FossilLineModem(port) & 0x80) != 0) FossilLineWait(port);
    UartSetLine(Com(port), speed, dataBits, parity, stopBits);
    ApplyDtr(port);
    l = Line{speed, dataBits, stopBits, parity};
}

int FossilLineReceived(int port) {
    if (!Installed(port)) return 0;
    return UartPorts[port - 1].InSize.load() - UartBufferLevel(Com(port), 'I');
}

// Bits above the character's size are the parity a UART strips; a line
// that hands them over anyway (DOSBox's modem does) must not make them data.
std::uint8_t FossilLineTake(int port) {
    std::uint8_t c = UartTryRead(Com(port));
    std::uint8_t bits = gLines[port - 1].dataBits;
    return bits >= 5 && bits < 8 ? static_cast<std::uint8_t>(c & ((1u << bits) - 1)) : c;
}

// A caller that ignores RTS overran the full buffer; the next read clears it.
bool FossilLineOverrun(int port) { return Installed(port) && (UartPorts[port - 1].UartStatus.load() & InOverflow) != 0; }

int FossilLinePeek(int port) {
    if (FossilLineReceived(port) == 0) return -1;
    const UartPortState& s = UartPorts[port - 1];
    std::uint16_t read = s.InRead.load();
    std::uint16_t next = static_cast<std::uint16_t>(read + 1 >= s.InSize.load() ? 0 : read + 1);
    return s.InBuffer[next];
}

int FossilLineRoom(int port) {
    if (!Installed(port)) return 0;
    return UartPorts[port - 1].OutSize.load() - UartBufferLevel(Com(port), 'O');
}

// The character in the UART itself counts until its last bit is out.
int FossilLineQueued(int port) {
    if (!Installed(port)) return 0;
    int queued = UartBufferLevel(Com(port), 'O');
    if ((PortIn(Register(port, kUartLsr)) & kLsrTemt) == 0) ++queued;
    return queued;
}

int FossilLineInputSize(int) { return kFossilDosBufferSize; }
int FossilLineOutputSize(int) { return kFossilDosBufferSize; }

void FossilLinePut(int port, const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) UartTryWrite(Com(port), bytes[i]);
}

void FossilLinePurgeInput(int port) { UartFlush(Com(port), 'I'); }
void FossilLinePurgeOutput(int port) { UartFlush(Com(port), 'O'); }

std::uint8_t FossilLineModem(int port) { return PortIn(Register(port, kUartMsr)) & 0xF0; }

void FossilLineSetDtr(int port, bool raised) {
    if (!Installed(port)) return;
    gDtr[port - 1] = raised;
    ApplyDtr(port);
}

void FossilLineSetFlow(int port, std::uint8_t flow) {
    if (!Installed(port)) return;
    gFlow[port - 1] = flow;
    ApplyFlow(port);
    // Flow switched off frees output a held line kept back.
    if ((flow & kFlowXonOutput) == 0) FossilLineHoldOutput(port, false);
}

void FossilLineHoldOutput(int port, bool held) {
    if (!Installed(port)) return;
    UartPortState& s = UartPorts[port - 1];
    DisableInterrupts();
    std::uint8_t status = s.UartStatus.load();
    s.UartStatus.store(static_cast<std::uint8_t>(held ? status | XoffHold : status & ~XoffHold));
    std::uint16_t ier = Register(port, kUartIer);
    std::uint8_t value = PortIn(ier);
    bool send = !(s.UartStatus.load() & (XoffHold | CtsHold | OutEmpty));
    PortOut(ier, static_cast<std::uint8_t>(value & ~kIerTransmit));
    if (send) PortOut(ier, static_cast<std::uint8_t>(value | kIerTransmit));
    EnableInterrupts();
}

void FossilLineBreak(int port, bool on) {
    if (!Installed(port)) return;
    std::uint16_t lcr = Register(port, kUartLcr);
    std::uint8_t value = PortIn(lcr);
    PortOut(lcr, static_cast<std::uint8_t>(on ? value | kLcrBreak : value & ~kLcrBreak));
}

// Halts until the next interrupt: the UART's, or the timer's tick at the
// latest, which is when the carrier is looked at again.
void FossilLineWait(int) { asm volatile("sti\n\thlt" ::: "memory"); }

// The interrupt routine moves this line by itself.
void FossilLineLook(int) {}

std::uint32_t FossilLineTicks() {
    std::uint16_t low = FarReadWord(kBiosData, kTickCount);
    std::uint16_t high = FarReadWord(kBiosData, kTickCount + 2);
    return static_cast<std::uint32_t>(high) << 16 | low;
}

std::uint32_t FossilLineName() {
    return static_cast<std::uint32_t>(DosSegment()) << 16 |
           static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(FossilName));
}

namespace {

// A far routine's address as LCALL reads it: offset, then segment.
struct FarAddress {
    std::uint16_t offset, segment;
};
FarAddress gTickTarget;

}  // namespace

// The driver's own INT 1Ch hook runs the routines.
bool FossilLineTickDue() { return false; }

void FossilLineRunTick(void (*routine)()) {
    auto far = reinterpret_cast<std::uintptr_t>(routine);
    gTickTarget = FarAddress{static_cast<std::uint16_t>(far), static_cast<std::uint16_t>(far >> 16)};
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "lcallw *%0\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp"
        :
        : "m"(gTickTarget)
        : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

int FossilConsoleKey(bool wait) {
    if (!wait) {
        DosRegs r = DosInterrupt(0x16, 0x0100);
        if ((r.flags & kZeroFlag) != 0) return -1;
    }
    return DosInterrupt(0x16, 0x0000).ax;
}

void FossilConsoleGoto(int row, int column) {
    DosInterrupt(0x10, 0x0200, 0, 0, static_cast<std::uint16_t>((row << 8) | (column & 0xFF)));
}

int FossilConsoleRow() { return DosInterrupt(0x10, 0x0300).dx >> 8; }
int FossilConsoleColumn() { return DosInterrupt(0x10, 0x0300).dx & 0xFF; }

// Through DOS's standard output, where ANSI.SYS reads escapes, or the BIOS's
// teletype output.
void FossilConsoleWrite(std::uint8_t c, bool ansi) {
    if (ansi)
        DosInterrupt(0x21, 0x0200, 0, 0, c);
    else
        DosInterrupt(0x10, static_cast<std::uint16_t>(0x0E00 | c));
}
