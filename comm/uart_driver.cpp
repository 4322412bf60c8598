// The UART driver: taking a port over, its line settings, the interrupt
// routine shared by every port, and the ring buffers between them.
#include "comm/uart_driver.h"

#include <initializer_list>

#include "comm/line_wait.h"
#include "platform/memory.h"
#include "platform/multitasker.h"
#include "platform/serial_chips.h"

// Indexed by port number minus one. By default ports 1 and 3 share IRQ 4, and ports 2 and 4 share
// IRQ 3. CommOpen may put the door's own IRQ in before UartInstall. UartRelease reads Irq again to
// find the vector to give back, so it must not change while the port is installed.
UartPortEntry UartPortTable[UartPortCount] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
UartPortState UartPorts[UartPortCount];
// Indexed by IRQ line, not by port, because two ports can share a line. A null entry means the
// driver has nothing to restore there.
InterruptRoutine SavedVector[UartIrqLines] = {};
bool SavedLineMasked[UartIrqLines] = {};

namespace {

// What the driver writes, built of the chips' bits.
constexpr std::uint8_t kIerInstalled = kIerReceive | kIerLine | kIerModem;
// OUT2 gates the UART's interrupt onto its IRQ line on a PC, so without that bit UartService would
// not be entered for the port.
constexpr std::uint8_t kMcrRunning = kMcrDtr | kMcrRts | kMcrOut2;
constexpr std::uint8_t kMcrDtrRts = kMcrDtr | kMcrRts;
constexpr std::uint8_t kFcrOn = kFcrEnable | kFcrClearReceive | kFcrClearTransmit | kFcrTrigger14;
constexpr std::uint8_t kCascadeOpen = static_cast<std::uint8_t>(~(1u << kPicCascadeLine));
constexpr std::int32_t kSlowest = 300, kFastest = kUartBaseSpeed;

struct ParityBits {
    char letter;
    std::uint8_t bits;
};
constexpr ParityBits kParities[] = {{'N', 0},
                                    {'E', kLcrParity | kLcrEven},
                                    {'O', kLcrParity},
                                    {'M', kLcrParity | kLcrStick},
                                    {'S', kLcrParity | kLcrEven | kLcrStick}};

bool Valid(std::uint8_t port) { return port >= 1 && port <= UartPortCount; }
// No range check: port 0 would index before the array, so callers test Valid or Ready first or
// rely on their own caller having done so.
UartPortState& State(std::uint8_t port) { return UartPorts[port - 1]; }
std::uint16_t Base(std::uint8_t port) { return UartPortTable[port - 1].Base; }
bool Ready(std::uint8_t port) { return Valid(port) && State(port).Installed.load(std::memory_order_relaxed); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Advances a ring index, wrapping at the end: with size 256, 254 goes to 255 and 255 goes to 0. An
// index names the slot last written or read, so the code advances first and touches the buffer
// afterwards.
std::uint16_t Next(std::uint16_t index, std::uint16_t size) {
    return static_cast<std::uint16_t>(index + 1 >= size ? 0 : index + 1);
}

// Characters held between a write and a read index that differ.
std::uint16_t Held(std::uint16_t write, std::uint16_t read, std::uint16_t size) {
    // With size 256, write 3 and read 250 the answer is 256 - 247 = 9: slots 251 to 255 and 0 to
    // 3. Equal indexes would answer the full size even for an empty ring, so callers settle that
    // case from the status bits.
    return static_cast<std::uint16_t>(write > read ? write - read : size - (read - write));
}

std::uint8_t Status(const UartPortState& s) { return s.UartStatus.load(std::memory_order_relaxed); }
// Both the interrupt routine and the foreground read, change and store this byte. Once a port is
// installed, foreground changes must stay between DisableInterrupts and EnableInterrupts, or one
// side would undo the other's bits.
void SetStatus(UartPortState& s, std::uint8_t v) { s.UartStatus.store(v, std::memory_order_relaxed); }
bool Flow(const UartPortState& s, std::uint8_t bit) { return s.UartFlow.load(std::memory_order_relaxed) & bit; }

// The reads are made for their side effects: on an 8250 they clear the pending modem, line,
// receive and transmit causes, and a stale character in RBR is thrown away.
void ReadAndIgnore(std::uint16_t base, std::initializer_list<std::uint16_t> offsets) {
    for (std::uint16_t o : offsets) PortIn(static_cast<std::uint16_t>(base + o));
}

// The transmit interrupt on exactly while something is queued and output is not held.
void TransmitEnable(std::uint8_t port) {
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kUartIer);
    std::uint8_t value = PortIn(ier);
    // One hold is enough to keep output off: if XON clears XoffHold while CtsHold is still set,
    // the interrupt stays off. The status must be stored before this is called, since it is read
    // afresh here.
    bool on = !(Status(State(port)) & (XoffHold | CtsHold | OutEmpty));
    PortOut(ier, static_cast<std::uint8_t>(on ? value | kIerTransmit : value & ~kIerTransmit));
}

// Turning the transmit interrupt off and on again makes an idle 8250 raise
// it, so sending resumes without waiting for another event.
void TransmitKick(std::uint8_t port) {
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kUartIer);
    std::uint8_t value = PortIn(ier);
    PortOut(ier, static_cast<std::uint8_t>(value & ~kIerTransmit));
    // Puts back the value as found, so a transmit interrupt that was off because of a hold or an
    // empty queue stays off.
    PortOut(ier, value);
}

// Changes RTS alone, leaving DTR and OUT2 up. UartTryRead raises RTS again once enough has been
// read.
void LowerRts(std::uint8_t port) {
    std::uint16_t mcr = static_cast<std::uint16_t>(Base(port) + kUartMcr);
    PortOut(mcr, static_cast<std::uint8_t>(PortIn(mcr) & ~kMcrRts));
}

void ModemStatusEvent(std::uint8_t port) {
    UartPortState& s = State(port);
    // The read is needed even without CTS flow, because it is what clears the modem status
    // interrupt; UartService would otherwise find the same event again and loop.
    std::uint8_t msr = PortIn(static_cast<std::uint16_t>(Base(port) + kUartMsr));
    std::uint8_t status = Status(s);
    if (Flow(s, FlowCts)) status = static_cast<std::uint8_t>(msr & kMsrCts ? status & ~CtsHold : status | CtsHold);
    SetStatus(s, status);
    TransmitEnable(port);
}

void ReceiveEvent(std::uint8_t port) {
    UartPortState& s = State(port);
    // Taken before any decision, since reading RBR ends the receive interrupt. A character that
    // finds the buffer full is therefore read and dropped.
    std::uint8_t c = PortIn(static_cast<std::uint16_t>(Base(port) + kUartRbr));
    std::uint8_t status = Status(s);
    // With XON/XOFF flow on, the two flow characters act on the output and do not enter the
    // buffer, so the door cannot read them as data.
    if (Flow(s, FlowXonXoff) && (c == s.XoffChar || c == s.XonChar)) {
        SetStatus(s, static_cast<std::uint8_t>(c == s.XoffChar ? status | XoffHold : status & ~XoffHold));
        TransmitEnable(port);
        return;
    }
    status = static_cast<std::uint8_t>(status & ~InEmpty);
    // On overflow the newest character is lost and those already buffered are kept.
    if (status & InFull) {
        status |= InOverflow;
    } else {
        std::uint16_t size = s.InSize.load(std::memory_order_relaxed);
        std::uint16_t write = Next(s.InWrite.load(std::memory_order_relaxed), size);
        std::uint16_t read = s.InRead.load(std::memory_order_relaxed);
        s.InBuffer[write] = c;
        s.InWrite.store(write, std::memory_order_relaxed);
        // The write index has caught up with the read index, so all slots are in use. Equal
        // indexes mean full or empty alike, and InFull and InEmpty tell which.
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
    // The interrupt can arrive with nothing queued; then no character is sent and the
    // ModemStatusEvent call below turns the transmit interrupt off.
    if (!(status & OutEmpty)) {
        std::uint16_t read = Next(s.OutRead.load(std::memory_order_relaxed), s.OutSize.load(std::memory_order_relaxed));
        PortOut(static_cast<std::uint16_t>(Base(port) + kUartThr), s.OutBuffer[read]);
        s.OutRead.store(read, std::memory_order_relaxed);
        if (read == s.OutWrite.load(std::memory_order_relaxed)) status |= OutEmpty;
    }
    // One character has left, so there is room again. Clearing OutOverflow too matters to
    // UartWrite, which waits on either bit.
    SetStatus(s, static_cast<std::uint8_t>(status & ~(OutFull | OutOverflow)));
    // Doubles as the refresh of CtsHold and, through TransmitEnable, of the transmit interrupt,
    // which goes off if the last queued character was just sent. It reloads the status, so the
    // store must come first.
    ModemStatusEvent(port);
}

// The event an IIR value names; with the FIFOs on, bits 6-7 are dropped and
// the character time-out is received data like any other.
std::uint8_t EventOf(const UartPortState& s, std::uint8_t iir) {
    if (!s.UseFifo) return iir;
    iir &= kIirSource;
    return iir == kIirTimeout ? kIirReceive : iir;
}

// A wait that ends when the carrier goes and gives up after a spell with
// neither progress nor an answer; between looks it gives up the time slice.
struct Wait {
    std::uint8_t port;
    // Callers pass progress values of 0 or more, so -1 makes the first look count as progress. In
    // 'since', -1 means that no spell without progress is being timed.
    long mark = -1;
    long since = -1;
    int looks = 0;
};

// Looks without progress between two readings of the carrier and the clock:
// both cost more than a look at the status, and neither changes quickly.
constexpr int kLooksPerCheck = 16;

// With progress stuck at 0, the first call records it, the second tests the carrier and starts the
// clock, and after that every 16th call tests both again. New progress stops the clock, so the
// limit covers one unbroken spell and not the whole wait.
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
    std::uint8_t lsr = PortIn(static_cast<std::uint16_t>(base + kUartLsr));
    if ((lsr & kLsrReady) && !(status & InFull)) return true;
    // The IER test keeps a held line from looking deaf: XOFF or CTS hold turns the transmit
    // interrupt off, and characters then wait in the queue rightly.
    return !(status & OutEmpty) && (lsr & kLsrThre) && (PortIn(static_cast<std::uint16_t>(base + kUartIer)) & kIerTransmit);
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
        // Set before the hearing check, which returns at once for a port that has given up, so an
        // eject is not overwritten by a deaf verdict.
        if (LineEjectKey()) s.GaveUp = UartEjected;
        UartCheckHearing(w.port);
        if (s.GaveUp != UartServing) return false;
    }
    GiveUpTimeSlice();
    return true;
}

}  // namespace

// Touches memory only, neither the UARTs nor the heap. It must run before the first UartInstall,
// and not while a port is installed, as it forgets the buffers and the saved vectors that
// UartRelease needs.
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
        // UartInstall tries the FIFOs only if this has been set to true between start-up and the
        // install.
        s.UseFifo = false;
        s.GaveUp = UartServing;
        s.StarvedSince = -1;
        s.StarvedMark = 0;
    }
    for (InterruptRoutine& r : SavedVector) r = nullptr;
    for (bool& m : SavedLineMasked) m = false;
}

// Takes the port over in an order that leaves nothing to undo on failure: arguments, then heap,
// then hardware. From the first port access on there is no failing exit.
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
    // Held off until the buffers, sizes and Installed are all set, so UartService cannot meet a
    // half-built port.
    DisableInterrupts();
    std::uint16_t base = Base(port);
    // IER and MCR are kept as found for UartRelease, so they must be read before the writes below.
    s.FoundIer = PortIn(static_cast<std::uint16_t>(base + kUartIer));
    s.FoundMcr = PortIn(static_cast<std::uint16_t>(base + kUartMcr));
    // The transmit interrupt is left out because nothing is queued yet; UartTryWrite turns it on
    // with the first character.
    PortOut(static_cast<std::uint16_t>(base + kUartIer), kIerInstalled);
    ReadAndIgnore(base, {kUartMsr, kUartLsr, kUartRbr, kUartIir});
    s.OnSlave = irq > 7;
    std::uint8_t vector = static_cast<std::uint8_t>(s.OnSlave ? kPicSlaveVectors + (irq - 8) : kPicMasterVectors + irq);
    InterruptRoutine now = GetVector(vector);
    // A line already leading to the routine (a second port sharing it) keeps
    // the routine first found there.
    if (now != UartService && now != SavedVector[irq]) {
        SavedVector[irq] = now;
        SetVector(vector, UartService);
        std::uint16_t maskPort = s.OnSlave ? kPicSlaveMask : kPicMasterMask;
        std::uint8_t bit = static_cast<std::uint8_t>(1u << (irq & 7));
        std::uint8_t mask = PortIn(maskPort);
        // Remembers whether the line was masked before it is opened below. This runs only when the
        // vector is taken, so a second port on the line does not record the driver's own open mask
        // as the original.
        SavedLineMasked[irq] = (mask & bit) != 0;
        // The slave's requests reach the processor through the master's cascade line, so that line
        // has to be open as well.
        if (s.OnSlave) PortOut(kPicMasterMask, PortIn(kPicMasterMask) & kCascadeOpen);
        PortOut(maskPort, static_cast<std::uint8_t>(mask & ~bit));
    }
    PortOut(static_cast<std::uint16_t>(base + kUartMcr), kMcrRunning);
    if (s.UseFifo) {
        PortIn(static_cast<std::uint16_t>(base + kUartIir));
        PortOut(static_cast<std::uint16_t>(base + kUartFcr), kFcrOn);
        // Reads back whether the FIFOs really came on. If not, UseFifo turns false and EventOf
        // takes IIR values as they are.
        s.UseFifo = PortIn(static_cast<std::uint16_t>(base + kUartIir)) & kIirFifosWork;
    }
    s.InSize.store(inSize);
    s.OutSize.store(outSize);
    s.InBuffer = in;
    s.OutBuffer = out;
    // With 256 slots, RTS goes down when 255 characters are held and comes up again once a read
    // leaves 254 or fewer.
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
    // The clamp also keeps the division below from meeting zero or a negative speed: 0 runs at
    // 300.
    std::int32_t clamped = speed < kSlowest ? kSlowest : speed > kFastest ? kFastest : speed;
    // Adding half the speed rounds to the nearest divisor. With a base of 115200, 9600 gives
    // 120000 / 9600 = 12, and 45000 gives 137700 / 45000 = 3 where plain division would give 2.
    auto divisor = static_cast<std::uint16_t>((kFastest + clamped / 2) / clamped);
    std::uint8_t parityBits = 0;
    for (const ParityBits& p : kParities)
        if (p.letter == Upper(parity)) parityBits = p.bits;
    std::uint8_t stop = stopBits == 2 ? kLcrTwoStop : 0;
    // The chip codes 5 to 8 data bits as 0 to 3; any other count falls back to eight. A parity
    // letter not in the table likewise means no parity.
    std::uint8_t data = dataBits >= 5 && dataBits <= 8 ? static_cast<std::uint8_t>(dataBits - 5) : kLcrEightBits;
    std::uint16_t base = Base(port);
    ReadAndIgnore(base, {kUartLsr, kUartRbr});
    std::uint8_t lcr = static_cast<std::uint8_t>(data | stop | parityBits);
    PortOut(static_cast<std::uint16_t>(base + kUartLcr), lcr);
    // While DLAB is set, the data and IER addresses reach the divisor latch instead. Interrupts
    // must stay off until it is cleared again, or UartService would read and write the divisor as
    // if it were data.
    PortOut(static_cast<std::uint16_t>(base + kUartLcr), lcr | kLcrDlab);
    PortOut(static_cast<std::uint16_t>(base + kUartDll), static_cast<std::uint8_t>(divisor & 0xFF));
    PortOut(static_cast<std::uint16_t>(base + kUartDlm), static_cast<std::uint8_t>(divisor >> 8));
    PortOut(static_cast<std::uint16_t>(base + kUartLcr), lcr);
    ReadAndIgnore(base, {kUartMsr, kUartLsr, kUartRbr, kUartIir});
    PortOut(static_cast<std::uint16_t>(base + kUartMcr), kMcrRunning);
    UartFlush(port, 'B');
    PortOut(kPicMasterCommand, kPicEoi);
    if (State(port).OnSlave) PortOut(kPicSlaveCommand, kPicEoi);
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
        // Only the three input bits are replaced, so holds on the output and the state of the
        // output queue survive. InEmpty must be set because both indexes are now equal.
        SetStatus(s, static_cast<std::uint8_t>((Status(s) & ~(InEmpty | InFull | InOverflow)) | InEmpty));
        ReadAndIgnore(base, {kUartMsr, kUartLsr, kUartRbr, kUartIir});
    }
    if (which == 'O' || which == 'B') {
        s.OutWrite.store(0);
        s.OutRead.store(0);
        SetStatus(s, static_cast<std::uint8_t>((Status(s) & ~(OutEmpty | OutFull | OutOverflow)) | OutEmpty));
        ReadAndIgnore(base, {kUartIir, kUartMsr, kUartLsr});
    }
    EnableInterrupts();
}

// The two letters answer opposite things: 'I' gives the free room and 'O' the characters queued.
// With 9 characters waiting in a 256-slot input buffer, 'I' answers 247. A port not installed, or
// another letter, answers 0.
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
    // A port that was found deaf or ejected is not waited for, so closing the door does not hang
    // on a queue nobody empties.
    if (s.GaveUp != UartServing) return;
    Wait w{port};
    std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kUartIer);
    // Both conditions are needed: TransmitEvent marks the queue empty first and turns the transmit
    // interrupt off afterwards. OutRead moves with each character sent, which restarts the spell
    // for a slow but working line.
    while (!((Status(s) & OutEmpty) && !(PortIn(ier) & kIerTransmit)))
        if (!WaitGoesOn(w, s.OutRead.load())) return;
    // The last character is in the UART still: what gives the port back
    // next would cut it off unless the transmitter has finished with it.
    Wait last{port};
    std::uint16_t lsr = static_cast<std::uint16_t>(Base(port) + kUartLsr);
    while (!(PortIn(lsr) & kLsrTemt))
        if (!WaitGoesOn(last, 0)) return;
}

// One call cannot find a port deaf. It takes repeated calls that see the UART starved, with no
// character moved in between, for at least UartDeafHundredths. The verdict then sticks, since
// later calls return early.
void UartCheckHearing(std::uint8_t port) {
    if (!Ready(port)) return;
    UartPortState& s = State(port);
    if (s.GaveUp != UartServing) return;
    // Any character moved either way since the last look is progress.
    std::uint32_t mark = static_cast<std::uint32_t>(s.OutRead.load()) << 16 | s.InWrite.load();
    if (!Starved(port)) {
        // A single look that finds the UART served ends the spell, and the next starvation is
        // timed from the beginning.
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
    // Reads the UART directly and asks only for a valid port number, so it also answers for a port
    // that is not installed.
    return (PortIn(static_cast<std::uint16_t>(Base(port) + kUartMsr)) & kMsrDcd) ? 1 : 0;
}

// Serves one event, then starts over at port 1, and leaves only after a full pass in which no
// installed port has an event pending. The 8259 on a PC reacts to an edge, so leaving with a cause
// pending could keep a shared line up and silence it.
void UartService() {
    bool again = true;
    while (again) {
        again = false;
        for (std::uint8_t port = 1; port <= UartPortCount && !again; ++port) {
            if (!State(port).Installed.load(std::memory_order_relaxed)) continue;
            std::uint8_t iir = PortIn(static_cast<std::uint16_t>(Base(port) + kUartIir));
            if (iir & kIirNone) continue;
            again = true;
            switch (EventOf(State(port), iir)) {
                case kIirLine:
                    // Reading LSR is what clears a line status interrupt; the error bits
                    // themselves are not kept.
                    PortIn(static_cast<std::uint16_t>(Base(port) + kUartLsr));
                    TransmitKick(port);
                    break;
                case kIirReceive: ReceiveEvent(port); break;
                case kIirTransmit: TransmitEvent(port); break;
                case kIirModem: ModemStatusEvent(port); break;
                default: break;
            }
        }
    }
    // The end-of-interrupt goes out after the UARTs are quiet. The slave needs its own as well
    // when an installed port sits on one of its lines.
    PortOut(kPicMasterCommand, kPicEoi);
    for (const UartPortState& s : UartPorts)
        if (s.Installed.load(std::memory_order_relaxed) && s.OnSlave) {
            PortOut(kPicSlaveCommand, kPicEoi);
            break;
        }
}

// Does not wait. The 0 answered for an empty buffer looks the same as a received character 0, so
// callers who care test UartBufferLevel first.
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
        // Equal indexes after a read mean an empty buffer, for which Held would answer the whole
        // size and leave RTS down.
        std::uint16_t held = read == write ? 0 : Held(write, read, size);
        if (held <= s.LowWater) {
            std::uint16_t mcr = static_cast<std::uint16_t>(Base(port) + kUartMcr);
            PortOut(mcr, PortIn(mcr) | kMcrRts);
        }
    }
    EnableInterrupts();
    return c;
}

// Blocks until a character comes, and answers 0 when the carrier drops or UartWaitLimitHundredths
// pass without one. Progress is passed as a constant 0, so the limit runs over the whole wait.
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
    // The character is dropped when the queue is full; UartWrite is the one that waits for room
    // first.
    if (status & OutFull) {
        status |= OutOverflow;
    } else {
        std::uint16_t write = Next(s.OutWrite.load(std::memory_order_relaxed), s.OutSize.load(std::memory_order_relaxed));
        s.OutBuffer[write] = c;
        s.OutWrite.store(write, std::memory_order_relaxed);
        if (write == s.OutRead.load(std::memory_order_relaxed)) status |= OutFull;
        status = static_cast<std::uint8_t>(status & ~OutEmpty);
        // Under a hold the character is just queued, and TransmitEnable starts the sending when
        // the hold ends. The interrupt is turned on before the new status is stored, which works
        // because interrupts are disabled until both are done.
        if (!(status & (XoffHold | CtsHold))) {
            std::uint16_t ier = static_cast<std::uint16_t>(Base(port) + kUartIer);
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
        // GaveUp is tested first, so once a port is deaf or ejected the rest of a string is
        // dropped without a wait per character while the queue stays full.
        if (s.GaveUp != UartServing || !RoomWaitGoesOn(w, s.OutRead.load())) {
            // Given up (deaf, ejected, or the carrier gone): the character
            // is dropped.
            if (UartCarrier(port)) {
                DisableInterrupts();
                // Records the loss. The bit also sends the next UartWrite into this loop again,
                // until TransmitEvent or a flush clears it.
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

// Gives back all installed ports at once: first the UARTs' own registers, then vectors and masks,
// and the buffers last.
void UartRelease() {
    DisableInterrupts();
    bool lineUsed[UartIrqLines] = {};
    for (std::uint8_t port = 1; port <= UartPortCount; ++port) {
        UartPortState& s = State(port);
        if (!s.Installed.load()) continue;
        std::uint16_t base = Base(port);
        PortOut(static_cast<std::uint16_t>(base + kUartIer), s.FoundIer);
        // RTS flow may have lowered RTS: the BBS gets the line ready both
        // ways, and OUT2 (the UART's interrupt to the 8259) as it was found.
        std::uint16_t mcr = static_cast<std::uint16_t>(base + kUartMcr);
        PortOut(mcr, static_cast<std::uint8_t>((PortIn(mcr) & ~kMcrOut2) | (s.FoundMcr & kMcrOut2) | kMcrDtrRts));
        // Collected by line, so a vector shared by two ports is restored once, after both UARTs
        // have been handed back.
        lineUsed[UartPortTable[port - 1].Irq] = true;
        s.Installed.store(false);
    }
    for (int irq = 0; irq < UartIrqLines; ++irq) {
        if (!lineUsed[irq] || SavedVector[irq] == nullptr) continue;
        bool slave = irq > 7;
        SetVector(static_cast<std::uint8_t>(slave ? kPicSlaveVectors + (irq - 8) : kPicMasterVectors + irq), SavedVector[irq]);
        std::uint16_t mask = slave ? kPicSlaveMask : kPicMasterMask;
        auto bit = static_cast<std::uint8_t>(1u << (irq & 7));
        std::uint8_t now = PortIn(mask);
        // Puts the line's mask bit back as UartInstall found it and leaves the other lines' bits
        // as they are now.
        PortOut(mask, static_cast<std::uint8_t>(SavedLineMasked[irq] ? now | bit : now & ~bit));
        SavedVector[irq] = nullptr;
        SavedLineMasked[irq] = false;
    }
    EnableInterrupts();
    for (UartPortState& s : UartPorts) {
        // Freeing with interrupts on is possible because UartService skips ports whose Installed
        // is false. Both buffers are set together and cleared together, so testing one is enough,
        // and a second release finds nothing to free.
        if (s.Installed.load() || s.InBuffer == nullptr) continue;
        HeapFree(s.InBuffer);
        HeapFree(s.OutBuffer);
        s.InBuffer = nullptr;
        s.OutBuffer = nullptr;
    }
}
