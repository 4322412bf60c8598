// An 8250-family UART as drivers see it: registers, interrupt sources and
// their clearing rules, the transmit kick, OUT2 gating the interrupt, and
// MSR's delta bits, and the loopback of MCR bit 4. The optional FIFOs
// answer as a 16550A's do.
#include "platform/pc/uart8250.h"

#include "platform/pc/pic8259.h"

namespace {

// Keeps four chips as plain state and works out each interrupt output from it. Driver accesses
// come in through Uart8250Read and Uart8250Write; the line side fills rx, drains tx and reports
// modem lines and errors. Entry points that can alter an interrupt source finish in Update, which
// compares the level with the one last driven and tells the interrupt controller of a change.
// Accesses that concern the bus also leave bits in gBusWork, which Uart8250TakeBusWork hands over.
// Uart8250Reset must run first, since it wires the chips to their IRQ lines.
constexpr int kTriggerLevels[4] = {1, 4, 8, 14};
constexpr std::uint16_t kDivisorAtStart = 12;  // 9600 bits/s, as firmware leaves a port

// A ring whose oldest byte is at head. It checks neither full nor empty, so callers test count
// before Push, Pop or At.
struct Queue {
    std::uint8_t bytes[kUartFifoDepth] = {};
    int head = 0;
    int count = 0;
    // The write position wraps: with head 15 and count 2 the byte lands at (15 + 2) % 16 = 1.
    void Push(std::uint8_t b) { bytes[(head + count++) % kUartFifoDepth] = b; }
    std::uint8_t Pop() { std::uint8_t b = bytes[head]; head = (head + 1) % kUartFifoDepth; --count; return b; }
    std::uint8_t At(int i) const { return bytes[(head + i) % kUartFifoDepth]; }
};

struct Chip {
    std::uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0;
    std::uint8_t dll = kDivisorAtStart & 0xFF, dlm = kDivisorAtStart >> 8;
    std::uint8_t lineErrors = 0;  // LSR bits 1-4 since LSR was last read
    std::uint8_t msr = 0;         // lines in bits 4-7, deltas in 0-3
    std::uint8_t outside = 0;     // CTS, DSR, RI and DCD as the line holds them
    bool fifos = false;
    int trigger = 1;
    Queue rx, tx;
    bool transmitInterrupt = false;  // THR empty latched, until IIR shows it or THR is written
    bool timeout = false;
    int irq = 0;
    bool driven = false;  // the interrupt output as last driven
};

Chip gChips[kUartChips];
// One set of bits for all four chips, so it tells what kind of work is waiting but not on which
// chip.
std::uint8_t gBusWork = 0;

int Depth(const Chip& c) { return c.fifos ? kUartFifoDepth : 1; }

// Tests run in priority order and the first hit wins, so a lower source stays hidden until those
// above it are cleared. It changes no state, which lets Update and Uart8250Interrupting call it
// freely.
std::uint8_t Source(const Chip& c) {
    if ((c.ier & kIerLine) && c.lineErrors) return kIirLine;
    if (c.ier & kIerReceive) {
        if (c.rx.count >= (c.fifos ? c.trigger : 1)) return kIirReceive;
        if (c.fifos && c.timeout && c.rx.count > 0) return kIirTimeout;
    }
    if ((c.ier & kIerTransmit) && c.transmitInterrupt) return kIirTransmit;
    if ((c.ier & kIerModem) && (c.msr & kMsrDeltas)) return kIirModem;
    return kIirNone;
}

// In loopback the chip talks to itself: what THR is given comes back in
// RBR, MSR's lines are MCR's outputs (RTS as CTS, DTR as DSR, OUT1 as RI,
// OUT2 as DCD), and the outside sees neither bytes nor outputs. On a PC the
// OUT2 pin gates the interrupt onto the bus, and loopback holds the pin
// inactive: a loopback test polls LSR and MSR.
bool Looped(const Chip& c) { return c.mcr & kMcrLoop; }

bool Out2Pin(const Chip& c) { return (c.mcr & kMcrOut2) && !Looped(c); }

// The lines MSR shows, with the delta bits of their changes.
void ShowLines(Chip& c) {
    std::uint8_t now = c.outside;
    if (Looped(c))
        now = static_cast<std::uint8_t>(((c.mcr & kMcrRts) ? kMsrCts : 0) | ((c.mcr & kMcrDtr) ? kMsrDsr : 0) |
                                        ((c.mcr & kMcrOut1) ? kMsrRi : 0) | ((c.mcr & kMcrOut2) ? kMsrDcd : 0));
    std::uint8_t was = c.msr & kMsrLines;
    std::uint8_t delta = 0;
    if ((now ^ was) & kMsrCts) delta |= kMsrDcts;
    if ((now ^ was) & kMsrDsr) delta |= kMsrDdsr;
    if ((was & kMsrRi) && !(now & kMsrRi)) delta |= kMsrTeri;  // RI's trailing edge
    if ((now ^ was) & kMsrDcd) delta |= kMsrDdcd;
    c.msr = static_cast<std::uint8_t>(now | (c.msr & kMsrDeltas) | delta);
}

// The interrupt output is a level, gated onto the bus by OUT2; the
// controller hears of it when it changes.
void Update(int index) {
    Chip& c = gChips[index];
    bool level = Out2Pin(c) && Source(c) != kIirNone;
    if (level == c.driven) return;
    c.driven = level;
    PicDrive(c.irq, index, level);
}

void TransmitterEmptied(Chip& c) { c.transmitInterrupt = true; }

void Arrived(Chip& c, std::uint8_t byte) {
    if (c.rx.count < Depth(c)) {
        c.rx.Push(byte);
    } else {
        c.lineErrors |= kLsrOverrun;  // only a line side that ignores the room gets here
    }
}

void WriteThr(Chip& c, std::uint8_t value) {
    if (Looped(c)) {
        // Straight through the shift register into the receiver.
        Arrived(c, value);
        c.timeout = false;
        TransmitterEmptied(c);
        return;
    }
    if (c.tx.count < Depth(c)) {
        c.tx.Push(value);
    } else if (!c.fifos) {
        c.tx.bytes[c.tx.head] = value;  // an 8250 overwrites a full THR
    }
    c.transmitInterrupt = false;
    gBusWork |= kUartWorkSend;
}

}  // namespace

void Uart8250Reset() {
    for (int i = 0; i < kUartChips; ++i) {
        // The old line is released before the state is wiped, because the wipe forgets which IRQ
        // the chip was driving.
        PicDrive(gChips[i].irq, i, false);
        gChips[i] = Chip();
        gChips[i].irq = kUartChipIrq[i];
        // No Update is needed after this: the fresh MCR has OUT2 off, so the output is low, as
        // driven says.
        TransmitterEmptied(gChips[i]);
    }
    gBusWork = 0;
}

void Uart8250SetIrq(int index, int irq) {
    if (index < 0 || index >= kUartChips || irq < 0 || irq >= kIrqLines) return;
    PicDrive(gChips[index].irq, index, false);
    gChips[index].irq = irq;
    // The new line has not been driven yet. Were this left true, Update would see no change for a
    // chip that is interrupting, and the new line would stay low.
    gChips[index].driven = false;
    Update(index);
}

int Uart8250Irq(int index) { return index >= 0 && index < kUartChips ? gChips[index].irq : -1; }

int Uart8250At(std::uint16_t address) {
    // The four bases differ in bits 8 and 4 only.
    switch (address & ~(kUartRegisters - 1)) {
        case kUartChipBase[0]: return 0;
        case kUartChipBase[1]: return 1;
        case kUartChipBase[2]: return 2;
        case kUartChipBase[3]: return 3;
        default: return -1;
    }
}

// Reads have side effects, so each access must come through here once. The index is not checked
// and must be 0 to 3; Uart8250At's -1 has to be ruled out first.
std::uint8_t Uart8250Read(int index, int offset) {
    Chip& c = gChips[index];
    std::uint8_t value = 0xFF;
    switch (offset) {
        case kUartRbr:
            if (c.lcr & kLcrDlab) { value = c.dll; break; }
            value = c.rx.count > 0 ? c.rx.Pop() : 0;
            if (c.rx.count == 0) c.timeout = false;
            gBusWork |= kUartWorkRoom;
            break;
        case kUartIer: value = (c.lcr & kLcrDlab) ? c.dlm : c.ier; break;
        case kUartIir:
            value = Source(c);
            // Cleared only when this read reports it; if received data outranks it, the latch
            // survives for a later read. The test precedes the FIFO bits, which would turn 02h
            // into C2h and make it fail.
            if (value == kIirTransmit) c.transmitInterrupt = false;
            if (c.fifos) value |= kIirFifos;
            break;
        case kUartLcr: value = c.lcr; break;
        case kUartMcr: value = c.mcr; break;
        case kUartLsr:
            value = static_cast<std::uint8_t>((c.rx.count > 0 ? kLsrReady : 0) | c.lineErrors |
                                              (c.tx.count == 0 ? kLsrThre | kLsrTemt : 0));
            c.lineErrors = 0;
            break;
        case kUartMsr:
            value = c.msr;
            c.msr &= kMsrLines;
            break;
        case kUartScr: value = c.scr; break;
        default: break;
    }
    Update(index);
    return value;
}

void Uart8250Write(int index, int offset, std::uint8_t value) {
    Chip& c = gChips[index];
    switch (offset) {
        case kUartThr:
            if (c.lcr & kLcrDlab) { c.dll = value; gBusWork |= kUartWorkControl; break; }
            WriteThr(c, value);
            break;
        case kUartIer:
            if (c.lcr & kLcrDlab) { c.dlm = value; gBusWork |= kUartWorkControl; break; }
            // The transmit kick: enabling THR empty while THR is empty raises it.
            if (!(c.ier & kIerTransmit) && (value & kIerTransmit) && c.tx.count == 0) c.transmitInterrupt = true;
            c.ier = value & kIerSources;
            break;
        case kUartFcr: {
            bool on = value & kFcrEnable;
            if (on != c.fifos) {
                c.rx = Queue();
                c.tx = Queue();
                c.timeout = false;
                TransmitterEmptied(c);
            }
            c.fifos = on;
            if (on && (value & kFcrClearReceive)) { c.rx = Queue(); c.timeout = false; }
            if (on && (value & kFcrClearTransmit) && c.tx.count > 0) { c.tx = Queue(); TransmitterEmptied(c); }
            c.trigger = kTriggerLevels[value >> kFcrTriggerShift];
            gBusWork |= kUartWorkControl;
            break;
        }
        case kUartLcr: c.lcr = value; break;
        case kUartMcr:
            c.mcr = value & (kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2 | kMcrLoop);
            ShowLines(c);
            gBusWork |= kUartWorkControl;
            break;
        case kUartScr: c.scr = value; break;
        default: break;  // LSR and MSR ignore writes
    }
    Update(index);
}

int Uart8250ReceiveRoom(int index) {
    const Chip& c = gChips[index];
    return Depth(c) - c.rx.count;
}

void Uart8250Receive(int index, const std::uint8_t* bytes, int count) {
    Chip& c = gChips[index];
    for (int i = 0; i < count; ++i) Arrived(c, bytes[i]);
    if (count > 0) c.timeout = false;
    Update(index);
}

// Leaves the bytes queued, so a line that accepts only some can pass that number to
// Uart8250TakeSent and find the rest here next time.
int Uart8250PeekSent(int index, std::uint8_t* bytes, int max) {
    const Chip& c = gChips[index];
    int n = c.tx.count < max ? c.tx.count : max;
    for (int i = 0; i < n; ++i) bytes[i] = c.tx.At(i);
    return n;
}

void Uart8250TakeSent(int index, int count) {
    Chip& c = gChips[index];
    // Without this, taking nothing from an empty transmitter would latch a THR-empty interrupt
    // that no sent byte had caused.
    if (count <= 0 || c.tx.count == 0) return;
    for (int i = 0; i < count && c.tx.count > 0; ++i) c.tx.Pop();
    if (c.tx.count == 0) TransmitterEmptied(c);
    Update(index);
}

void Uart8250SetLines(int index, std::uint8_t lines) {
    Chip& c = gChips[index];
    c.outside = lines & kMsrLines;
    ShowLines(c);
    Update(index);
}

std::uint8_t Uart8250Control(int index) {
    const Chip& c = gChips[index];
    return Looped(c) ? kMcrLoop : c.mcr;
}

std::int32_t Uart8250Speed(int index) {
    // The two latch bytes form one number: 0 and 12 give 12, and 115200 / 12 = 9600.
    int divisor = gChips[index].dlm << 8 | gChips[index].dll;
    return divisor == 0 ? 0 : kUartBaseSpeed / divisor;
}

void Uart8250CharacterTimeout(int index) {
    Chip& c = gChips[index];
    // Only the first report for waiting data counts; repeats change nothing while the time-out
    // stands.
    if (!c.fifos || c.rx.count == 0 || c.timeout) return;
    c.timeout = true;
    Update(index);
}

void Uart8250LineCondition(int index, std::uint8_t lsrBits) {
    gChips[index].lineErrors |= lsrBits & kLsrErrors;
    Update(index);
}

bool Uart8250Interrupting(int index) {
    const Chip& c = gChips[index];
    return Out2Pin(c) && Source(c) != kIirNone;
}

std::uint8_t Uart8250TakeBusWork() {
    // Copied before clearing, so each bit is handed over once and a second call with no access
    // between returns 0.
    std::uint8_t work = gBusWork;
    gBusWork = 0;
    return work;
}
