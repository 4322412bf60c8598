// The UART driver: taking a port over, its line settings, the interrupt
// routine shared by every port, and the ring buffers between them.
#include "comm/uart_driver.h"

#include <initializer_list>

#include "comm/line_wait.h"
#include "platform/memory.h"
#include "platform/multitasker.h"

UartPortEntry UartPortTable[UartPortCount] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
UartPortState UartPorts[UartPortCount];
InterruptRoutine SavedVector[UartIrqLines] = {};

namespace {

// Register offsets from the port's base address.
constexpr std::uint16_t kRbr = 0, kThr = 0, kDll = 0, kIer = 1, kDlm = 1, kIir = 2, kFcr = 2, kLcr = 3, kMcr = 4,
                        kLsr = 5, kMsr = 6;
constexpr std::uint8_t kIerInstalled = 0x0D;  // received data, line status, modem status
constexpr std::uint8_t kIerTransmit = 0x02;
constexpr std::uint8_t kMcrRunning = 0x0B;    // DTR, RTS, OUT2
constexpr std::uint8_t kMcrRts = 0x02;
constexpr std::uint8_t kMcrDtrRts = 0x03;
constexpr std::uint8_t kMsrCts = 0x10;
constexpr std::uint8_t kMsrDcd = 0x80;
constexpr std::uint8_t kLsrReady = 0x01;
constexpr std::uint8_t kLsrThre = 0x20;
constexpr std::uint8_t kLsrTemt = 0x40;
constexpr std::uint8_t kLcrDlab = 0x80;
constexpr std::uint8_t kFcrOn = 0xC7;         // FIFOs on, both cleared, trigger 14
constexpr std::uint8_t kIirFifos = 0x40;
constexpr std::uint8_t kEoi = 0x20;
constexpr std::uint16_t kMasterCommand = 0x20, kMasterMask = 0x21, kSlaveCommand = 0xA0, kSlaveMask = 0xA1;
constexpr std::uint8_t kCascadeOpen = 0xFB;
constexpr std::int32_t kSlowest = 300, kFastest = 115200;

struct ParityBits {
    char letter;
    std::uint8_t bits;
};
constexpr ParityBits kParities[] = {{'N', 0x00}, {'E', 0x18}, {'O', 0x08}, {'M', 0x28}, {'S', 0x38}};

bool Valid(std::uint8_t port) { return port >= 1 && port <= UartPortCount; }
UartPortState& State(std::uint8_t port) { return UartPorts[port - 1]; }
std::uint16_t Base(std::uint8_t port) { return UartPortTable[port - 1].Base; }
bool Ready(std::uint8_t port) { return Valid(port) && State(port).Installed.load(std::memory_order_relaxed); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::uint16_t Next(std::uint16_t index, std::uint16_t size) {
    return static_cast<std::uint16_t>(index + 1 >= size ? 0 : index + 1);
}

// Characters held between a write and a read index that differ.
std::uint16_t Held(std::uint16_t write, std::uint16_t read, std::uint16_t size) {
    return static_cast<std::uint16_t>(write > read ? write - read : size - (read - write));
}

std::uint8_t Status(const UartPortState& s) { return s.UartStatus.load(std::memory_order_relaxed); }
void SetStatus(UartPortState& s, std::uint8_t v) { s.UartStatus.store(v, std::memory_order_relaxed); }
bool Flow(const UartPortState& s, std::uint8_t bit) { return s.UartFlow.load(std::memory_order_relaxed) & bit; }

void ReadAndIgnore(std::uint16_t base, std::initializer_list<std::uint16_t> offsets) {
    for (std::uint16_t o : offsets) PortIn(static_cast<std::uint16_t>(base + o));
}

// IER bit 1 on exactly while something is queued and output is not held.
void TransmitEnable(std::uint8_t port) {
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kIer);
    std::uint8_t value = PortIn(ier);
    bool on = !(Status(State(port)) & (XoffHold | CtsHold | OutEmpty));
    PortOut(ier, static_cast<std::uint8_t>(on ? value | kIerTransmit : value & ~kIerTransmit));
}

// Turning the transmit interrupt off and on again makes an idle 8250 raise
// it, so sending resumes without waiting for another event.
void TransmitKick(std::uint8_t port) {
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kIer);
    std::uint8_t value = PortIn(ier);
    PortOut(ier, static_cast<std::uint8_t>(value & ~kIerTransmit));
    PortOut(ier, value);
}

void LowerRts(std::uint8_t port) {
    std::uint16_t mcr = static_cast<std::uint16_t>(Base(port) + kMcr);
    PortOut(mcr, static_cast<std::uint8_t>(PortIn(mcr) & ~kMcrRts));
}

void ModemStatusEvent(std::uint8_t port) {
    UartPortState& s = State(port);
    std::uint8_t msr = PortIn(static_cast<std::uint16_t>(Base(port) + kMsr));
    std::uint8_t status = Status(s);
    if (Flow(s, FlowCts)) status = static_cast<std::uint8_t>(msr & kMsrCts ? status & ~CtsHold : status | CtsHold);
    SetStatus(s, status);
    TransmitEnable(port);
}

void ReceiveEvent(std::uint8_t port) {
    UartPortState& s = State(port);
    std::uint8_t c = PortIn(static_cast<std::uint16_t>(Base(port) + kRbr));
    std::uint8_t status = Status(s);
    if (Flow(s, FlowXonXoff) && (c == s.XoffChar || c == s.XonChar)) {
        SetStatus(s, static_cast<std::uint8_t>(c == s.XoffChar ? status | XoffHold : status & ~XoffHold));
        TransmitEnable(port);
        return;
    }
    status = static_cast<std::uint8_t>(status & ~InEmpty);
    if (status & InFull) {
        status |= InOverflow;
    } else {
        std::uint16_t size = s.InSize.load(std::memory_order_relaxed);
        std::uint16_t write = Next(s.InWrite.load(std::memory_order_relaxed), size);
        std::uint16_t read = s.InRead.load(std::memory_order_relaxed);
        s.InBuffer[write] = c;
        s.InWrite.store(write, std::memory_order_relaxed);
        if (write == read) {
            status |= InFull;
            if (Flow(s, FlowRts)) LowerRts(port);
        } else if (Flow(s, FlowRts) && Held(write, read, size) >= s.HighWater) {
            LowerRts(port);
        }
    }
    SetStatus(s, status);
    TransmitKick(port);
}

void TransmitEvent(std::uint8_t port) {
    UartPortState& s = State(port);
    std::uint8_t status = Status(s);
    if (!(status & OutEmpty)) {
        std::uint16_t read = Next(s.OutRead.load(std::memory_order_relaxed), s.OutSize.load(std::memory_order_relaxed));
        PortOut(static_cast<std::uint16_t>(Base(port) + kThr), s.OutBuffer[read]);
        s.OutRead.store(read, std::memory_order_relaxed);
        if (read == s.OutWrite.load(std::memory_order_relaxed)) status |= OutEmpty;
    }
    SetStatus(s, static_cast<std::uint8_t>(status & ~(OutFull | OutOverflow)));
    ModemStatusEvent(port);
}

// The event an IIR value names; with the FIFOs on, bits 6-7 are dropped and
// the character time-out is received data like any other.
std::uint8_t EventOf(const UartPortState& s, std::uint8_t iir) {
    if (!s.UseFifo) return iir;
    iir &= 0x0F;
    return iir == 0x0C ? 0x04 : iir;
}

// A wait that ends when the carrier goes and gives up after a spell with
// neither progress nor an answer; between looks it gives up the time slice.
struct Wait {
    std::uint8_t port;
    long mark = -1;
    long since = -1;
    int looks = 0;
};

// Looks without progress between two readings of the carrier and the clock:
// both cost more than a look at the status, and neither changes quickly.
constexpr int kLooksPerCheck = 16;

bool WaitGoesOn(Wait& w, long progress) {
    if (progress != w.mark) {
        w.mark = progress;
        w.since = -1;
        w.looks = 0;
    } else if (++w.looks >= kLooksPerCheck || w.since < 0) {
        w.looks = 0;
        if (!UartCarrier(w.port)) return false;
        if (w.since < 0) w.since = LineHundredths();
        if (LineElapsed(w.since) >= UartWaitLimitHundredths) return false;
    }
    GiveUpTimeSlice();
    return true;
}

// The UART waits for the interrupt routine: a received character in RBR
// with room for it in the buffer, or its transmit register empty with
// characters queued and the transmit interrupt on. A working routine ends
// either within a character's time.
bool Starved(std::uint8_t port) {
    const UartPortState& s = State(port);
    std::uint16_t base = Base(port);
    std::uint8_t status = Status(s);
    std::uint8_t lsr = PortIn(static_cast<std::uint16_t>(base + kLsr));
    if ((lsr & kLsrReady) && !(status & InFull)) return true;
    return !(status & OutEmpty) && (lsr & kLsrThre) && (PortIn(static_cast<std::uint16_t>(base + kIer)) & kIerTransmit);
}

// A wait for room in the output queue: a caller slow to read holds the
// transmitter full and is waited for as long as the carrier holds; a deaf
// port or the sysop's F10 ends it. Every look checks: a held line's looks
// are as far apart as the idle release makes them, and F10 must not wait
// for many of them.
bool RoomWaitGoesOn(Wait& w, long progress) {
    UartPortState& s = State(w.port);
    if (progress != w.mark) {
        w.mark = progress;
    } else {
        if (!UartCarrier(w.port)) return false;
        if (LineEjectKey()) s.GaveUp = UartEjected;
        UartCheckHearing(w.port);
        if (s.GaveUp != UartServing) return false;
    }
    GiveUpTimeSlice();
    return true;
}

}  // namespace

void UartStartup() {
    for (UartPortState& s : UartPorts) {
        s.Installed.store(false);
        s.InBuffer = nullptr;
        s.OutBuffer = nullptr;
        s.InSize.store(0);
        s.OutSize.store(0);
        s.InWrite.store(0);
        s.InRead.store(0);
        s.OutWrite.store(0);
        s.OutRead.store(0);
        s.LowWater = 0xFFFF;
        s.HighWater = 0xFFFF;
        s.XonChar = 0x11;
        s.XoffChar = 0x13;
        s.UartStatus.store(InEmpty | OutEmpty);
        s.UartFlow.store(0);
        s.OnSlave = false;
        s.UseFifo = false;
        s.GaveUp = UartServing;
        s.StarvedSince = -1;
        s.StarvedMark = 0;
    }
    for (InterruptRoutine& r : SavedVector) r = nullptr;
}

bool UartInstall(std::uint8_t port, std::uint16_t inSize, std::uint16_t outSize) {
    if (port < 1 || port > 4 || State(port).Installed.load()) return false;
    UartPortState& s = State(port);
    std::uint8_t irq = UartPortTable[port - 1].Irq;
    // A buffer of no characters has no ring; a line above 15 has no vector.
    if (irq >= UartIrqLines || inSize == 0 || outSize == 0) return false;
    // The buffers come first, so that a heap that cannot give them leaves
    // the port untouched.
    auto* in = static_cast<std::uint8_t*>(HeapAlloc(inSize));
    auto* out = in != nullptr ? static_cast<std::uint8_t*>(HeapAlloc(outSize)) : nullptr;
    if (out == nullptr) {
        if (in != nullptr) HeapFree(in);
        return false;
    }
    DisableInterrupts();
    std::uint16_t base = Base(port);
    s.FoundIer = PortIn(static_cast<std::uint16_t>(base + kIer));
    s.FoundMcr = PortIn(static_cast<std::uint16_t>(base + kMcr));
    PortOut(static_cast<std::uint16_t>(base + kIer), kIerInstalled);
    ReadAndIgnore(base, {kMsr, kLsr, kRbr, kIir});
    s.OnSlave = irq > 7;
    std::uint8_t vector = static_cast<std::uint8_t>(s.OnSlave ? 0x70 + (irq - 8) : 0x08 + irq);
    InterruptRoutine now = GetVector(vector);
    // A line already leading to the routine (a second port sharing it) keeps
    // the routine first found there.
    if (now != UartService && now != SavedVector[irq]) {
        SavedVector[irq] = now;
        SetVector(vector, UartService);
        if (s.OnSlave) {
            PortOut(kMasterMask, PortIn(kMasterMask) & kCascadeOpen);
            PortOut(kSlaveMask, static_cast<std::uint8_t>(PortIn(kSlaveMask) & ~(1u << (irq - 8))));
        } else {
            PortOut(kMasterMask, static_cast<std::uint8_t>(PortIn(kMasterMask) & ~(1u << irq)));
        }
    }
    PortOut(static_cast<std::uint16_t>(base + kMcr), kMcrRunning);
    if (s.UseFifo) {
        PortIn(static_cast<std::uint16_t>(base + kIir));
        PortOut(static_cast<std::uint16_t>(base + kFcr), kFcrOn);
        s.UseFifo = PortIn(static_cast<std::uint16_t>(base + kIir)) & kIirFifos;
    }
    s.InSize.store(inSize);
    s.OutSize.store(outSize);
    s.InBuffer = in;
    s.OutBuffer = out;
    s.LowWater = static_cast<std::uint16_t>(inSize - 2);
    s.HighWater = static_cast<std::uint16_t>(inSize - 1);
    s.XonChar = 0x11;
    s.XoffChar = 0x13;
    s.Installed.store(true);
    EnableInterrupts();
    return true;
}

void UartSetLine(std::uint8_t port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits) {
    if (port < 1 || port > 4 || !Ready(port)) return;
    DisableInterrupts();
    std::int32_t clamped = speed < kSlowest ? kSlowest : speed > kFastest ? kFastest : speed;
    auto divisor = static_cast<std::uint16_t>((kFastest + clamped / 2) / clamped);
    std::uint8_t parityBits = 0;
    for (const ParityBits& p : kParities)
        if (p.letter == Upper(parity)) parityBits = p.bits;
    std::uint8_t stop = stopBits == 2 ? 0x04 : 0x00;
    std::uint8_t data = dataBits >= 5 && dataBits <= 8 ? static_cast<std::uint8_t>(dataBits - 5) : 0x03;
    std::uint16_t base = Base(port);
    ReadAndIgnore(base, {kLsr, kRbr});
    std::uint8_t lcr = static_cast<std::uint8_t>(data | stop | parityBits);
    PortOut(static_cast<std::uint16_t>(base + kLcr), lcr);
    PortOut(static_cast<std::uint16_t>(base + kLcr), lcr | kLcrDlab);
    PortOut(static_cast<std::uint16_t>(base + kDll), static_cast<std::uint8_t>(divisor & 0xFF));
    PortOut(static_cast<std::uint16_t>(base + kDlm), static_cast<std::uint8_t>(divisor >> 8));
    PortOut(static_cast<std::uint16_t>(base + kLcr), lcr);
    ReadAndIgnore(base, {kMsr, kLsr, kRbr, kIir});
    PortOut(static_cast<std::uint16_t>(base + kMcr), kMcrRunning);
    UartFlush(port, 'B');
    PortOut(kMasterCommand, kEoi);
    if (State(port).OnSlave) PortOut(kSlaveCommand, kEoi);
    EnableInterrupts();
}

void UartFlush(std::uint8_t port, char which) {
    if (!Ready(port)) return;
    which = Upper(which);
    UartPortState& s = State(port);
    std::uint16_t base = Base(port);
    DisableInterrupts();
    if (which == 'I' || which == 'B') {
        s.InWrite.store(0);
        s.InRead.store(0);
        SetStatus(s, static_cast<std::uint8_t>((Status(s) & 0xEC) | InEmpty));
        ReadAndIgnore(base, {kMsr, kLsr, kRbr, kIir});
    }
    if (which == 'O' || which == 'B') {
        s.OutWrite.store(0);
        s.OutRead.store(0);
        SetStatus(s, static_cast<std::uint8_t>((Status(s) & 0xD3) | OutEmpty));
        ReadAndIgnore(base, {kIir, kMsr, kLsr});
    }
    EnableInterrupts();
}

std::uint16_t UartBufferLevel(std::uint8_t port, char which) {
    if (!Ready(port)) return 0;
    const UartPortState& s = State(port);
    which = Upper(which);
    if (which == 'I') {
        std::uint16_t w = s.InWrite.load(), r = s.InRead.load(), size = s.InSize.load();
        if (w != r) return static_cast<std::uint16_t>(size - Held(w, r, size));
        return (Status(s) & InFull) ? 0 : size;
    }
    if (which == 'O') {
        std::uint16_t w = s.OutWrite.load(), r = s.OutRead.load(), size = s.OutSize.load();
        if (w != r) return Held(w, r, size);
        return (Status(s) & OutFull) ? size : 0;
    }
    return 0;
}

void UartWaitSent(std::uint8_t port) {
    if (!Ready(port)) return;
    const UartPortState& s = State(port);
    if (s.GaveUp != UartServing) return;
    Wait w{port};
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kIer);
    while (!((Status(s) & OutEmpty) && !(PortIn(ier) & kIerTransmit)))
        if (!WaitGoesOn(w, s.OutRead.load())) return;
    // The last character is in the UART still: what gives the port back
    // next would cut it off unless the transmitter has finished with it.
    Wait last{port};
    std::uint16_t lsr = static_cast<std::uint16_t>(Base(port) + kLsr);
    while (!(PortIn(lsr) & kLsrTemt))
        if (!WaitGoesOn(last, 0)) return;
}

void UartCheckHearing(std::uint8_t port) {
    if (!Ready(port)) return;
    UartPortState& s = State(port);
    if (s.GaveUp != UartServing) return;
    // Any character moved either way since the last look is progress.
    std::uint32_t mark = static_cast<std::uint32_t>(s.OutRead.load()) << 16 | s.InWrite.load();
    if (!Starved(port)) {
        s.StarvedSince = -1;
    } else if (s.StarvedSince < 0 || mark != s.StarvedMark) {
        s.StarvedSince = LineHundredths();
    } else if (LineElapsed(s.StarvedSince) >= UartDeafHundredths) {
        s.GaveUp = UartDeaf;
    }
    s.StarvedMark = mark;
}

std::uint8_t UartCarrier(std::uint8_t port) {
    if (!Valid(port)) return 0;
    return (PortIn(static_cast<std::uint16_t>(Base(port) + kMsr)) & kMsrDcd) ? 1 : 0;
}

void UartService() {
    bool again = true;
    while (again) {
        again = false;
        for (std::uint8_t port = 1; port <= UartPortCount && !again; ++port) {
            if (!State(port).Installed.load(std::memory_order_relaxed)) continue;
            std::uint8_t iir = PortIn(static_cast<std::uint16_t>(Base(port) + kIir));
            if (iir & 0x01) continue;
            again = true;
            switch (EventOf(State(port), iir)) {
                case 0x06:
                    PortIn(static_cast<std::uint16_t>(Base(port) + kLsr));
                    TransmitKick(port);
                    break;
                case 0x04: ReceiveEvent(port); break;
                case 0x02: TransmitEvent(port); break;
                case 0x00: ModemStatusEvent(port); break;
                default: break;
            }
        }
    }
    PortOut(kMasterCommand, kEoi);
    for (const UartPortState& s : UartPorts)
        if (s.Installed.load(std::memory_order_relaxed) && s.OnSlave) {
            PortOut(kSlaveCommand, kEoi);
            break;
        }
}

std::uint8_t UartTryRead(std::uint8_t port) {
    UartPortState& s = State(port);
    DisableInterrupts();
    std::uint8_t status = Status(s);
    if (status & InEmpty) {
        EnableInterrupts();
        return 0;
    }
    std::uint16_t size = s.InSize.load(std::memory_order_relaxed);
    std::uint16_t read = Next(s.InRead.load(std::memory_order_relaxed), size);
    std::uint16_t write = s.InWrite.load(std::memory_order_relaxed);
    std::uint8_t c = s.InBuffer[read];
    s.InRead.store(read, std::memory_order_relaxed);
    status = static_cast<std::uint8_t>(status & ~(InFull | InOverflow));
    if (read == write) status |= InEmpty;
    SetStatus(s, status);
    if (Flow(s, FlowRts)) {
        std::uint16_t held = read == write ? 0 : Held(write, read, size);
        if (held <= s.LowWater) {
            std::uint16_t mcr = static_cast<std::uint16_t>(Base(port) + kMcr);
            PortOut(mcr, PortIn(mcr) | kMcrRts);
        }
    }
    EnableInterrupts();
    return c;
}

std::uint8_t UartRead(std::uint8_t port) {
    const UartPortState& s = State(port);
    Wait w{port};
    while (Status(s) & InEmpty)
        if (!WaitGoesOn(w, 0)) return 0;
    return UartTryRead(port);
}

void UartTryWrite(std::uint8_t port, std::uint8_t c) {
    UartPortState& s = State(port);
    DisableInterrupts();
    std::uint8_t status = Status(s);
    if (status & OutFull) {
        status |= OutOverflow;
    } else {
        std::uint16_t write = Next(s.OutWrite.load(std::memory_order_relaxed), s.OutSize.load(std::memory_order_relaxed));
        s.OutBuffer[write] = c;
        s.OutWrite.store(write, std::memory_order_relaxed);
        if (write == s.OutRead.load(std::memory_order_relaxed)) status |= OutFull;
        status = static_cast<std::uint8_t>(status & ~OutEmpty);
        if (!(status & (XoffHold | CtsHold))) {
            std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kIer);
            PortOut(ier, PortIn(ier) | kIerTransmit);
        }
    }
    SetStatus(s, status);
    EnableInterrupts();
}

void UartWrite(std::uint8_t port, std::uint8_t c) {
    UartPortState& s = State(port);
    Wait w{port};
    while (Status(s) & (OutFull | OutOverflow)) {
        if (s.GaveUp != UartServing || !RoomWaitGoesOn(w, s.OutRead.load())) {
            // Given up (deaf, ejected, or the carrier gone): the character
            // is dropped.
            if (UartCarrier(port)) {
                DisableInterrupts();
                SetStatus(s, Status(s) | OutOverflow);
                EnableInterrupts();
            }
            return;
        }
    }
    UartTryWrite(port, c);
}

void UartSendString(std::uint8_t port, const String& text) {
    if (!Ready(port)) return;
    for (int i = 0; i < text.length; ++i) UartWrite(port, static_cast<std::uint8_t>(text.chars[i]));
}

void UartRelease() {
    DisableInterrupts();
    bool lineUsed[UartIrqLines] = {};
    for (std::uint8_t port = 1; port <= UartPortCount; ++port) {
        UartPortState& s = State(port);
        if (!s.Installed.load()) continue;
        std::uint16_t base = Base(port);
        PortOut(static_cast<std::uint16_t>(base + kIer), s.FoundIer);
        // RTS flow may have lowered RTS: the BBS gets the line as the door
        // found it, ready both ways.
        std::uint16_t mcr = static_cast<std::uint16_t>(base + kMcr);
        PortOut(mcr, PortIn(mcr) | kMcrDtrRts);
        lineUsed[UartPortTable[port - 1].Irq] = true;
        s.Installed.store(false);
    }
    for (int irq = 0; irq < UartIrqLines; ++irq) {
        if (!lineUsed[irq] || SavedVector[irq] == nullptr) continue;
        bool slave = irq > 7;
        SetVector(static_cast<std::uint8_t>(slave ? 0x70 + (irq - 8) : 0x08 + irq), SavedVector[irq]);
        std::uint16_t mask = slave ? kSlaveMask : kMasterMask;
        PortOut(mask, static_cast<std::uint8_t>(PortIn(mask) | (1u << (irq & 7))));
        SavedVector[irq] = nullptr;
    }
    EnableInterrupts();
    for (UartPortState& s : UartPorts) {
        if (s.Installed.load() || s.InBuffer == nullptr) continue;
        HeapFree(s.InBuffer);
        HeapFree(s.OutBuffer);
        s.InBuffer = nullptr;
        s.OutBuffer = nullptr;
    }
}
