// FOSPROBE FILE [PORT [PORT2]]: calls every function of the resident FOSSIL
// driver, 00h to 1Dh, on FOSSIL port PORT (0 = COM1, the default) with a
// caller on the line, and writes one "name=0|1" line per check into FILE.
// With PORT2, both ports are served at once first. The same program runs
// on DOS against FOSSIL.COM and on Linux against the emulated driver; the
// caller follows the script the suite's caller plays (fossil_probe_caller):
// each "PROBE ..." line the program sends asks the caller for its next
// part.
#include <cstdint>

#include "base/helpers.h"
#include "base/text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/fossil.h"
#include "platform/program.h"

namespace {

constexpr std::uint16_t kAnyPort = 0x00FF;
constexpr std::uint16_t kSignature = 0x1954, kRevisionAndHighest = 0x051D;
constexpr std::uint16_t kNone = 0xFFFF;
constexpr int kBlock = 2048;
constexpr int kStepMs = 10;

ByteFile gOut;
std::uint16_t gPort = 0;
std::uint8_t gBlock[kBlock];
volatile int gTicks = 0;

void Report(const char* name, bool passed) {
    FileWriteText(gOut, TextJoin(MakeText(name), MakeText(passed ? "=1\r\n" : "=0\r\n")));
}

SerialCallRegisters Call(std::uint16_t ax, std::uint16_t dx, std::uint16_t cx = 0) {
    SerialCallRegisters regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    SerialServiceExchange(regs);
    return regs;
}

std::uint16_t Ax(std::uint16_t ax, std::uint16_t dx = gPort) { return Call(ax, dx).ax; }

// Waits up to 'ms' for 'done'; its last answer.
template <typename Done>
bool WaitFor(int ms, Done done) {
    for (int waited = 0; !done(); waited += kStepMs) {
        if (waited >= ms) return false;
        Pause(kStepMs);
    }
    return true;
}

bool DataWaits(std::uint16_t port) {
    return WaitFor(10000, [port] { return (Ax(0x0300, port) & 0x0100) != 0; });
}

void Send(std::uint16_t port, const char* text) {
    SerialCallRegisters regs;
    regs.ax = 0x1900;
    regs.dx = port;
    regs.cx = static_cast<std::uint16_t>(CStringLength(text));
    regs.esDi = reinterpret_cast<const std::uint8_t*>(text);
    SerialServiceExchange(regs);
    Ax(0x0800, port);
}

std::uint16_t Word(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// The information record into 'into', 'room' bytes of it at most; AX.
std::uint16_t Information(std::uint8_t* into, std::uint16_t room) {
    SerialCallRegisters regs;
    regs.ax = 0x1B00;
    regs.cx = room;
    regs.dx = gPort;
    regs.into = into;
    SerialServiceExchange(regs);
    return regs.ax;
}

int InputWaiting() {
    std::uint8_t record[19] = {};
    Information(record, sizeof record);
    return Word(&record[8]) - Word(&record[10]);
}

int OutputFree() {
    std::uint8_t record[19] = {};
    Information(record, sizeof record);
    return Word(&record[14]);
}

std::uint16_t ReadBlock(std::uint8_t* into, std::uint16_t room) {
    SerialCallRegisters regs;
    regs.ax = 0x1800;
    regs.cx = room;
    regs.dx = gPort;
    regs.into = into;
    SerialServiceExchange(regs);
    return regs.ax;
}

void Tick() { gTicks = gTicks + 1; }

// While the program waits in function 02h, a timer routine that calls the
// driver too: each such call must be refused, the wait left whole.
volatile bool gInReceive = false;
volatile int gNested = 0, gRefused = 0;
void NestedTick() {
    if (!gInReceive) return;
    gNested = gNested + 1;
    if (Ax(0x0300) == kNone) gRefused = gRefused + 1;
}

std::uint16_t TickRoutine(std::uint8_t al, void (*routine)() = Tick) {
    SerialCallRegisters regs;
    regs.ax = static_cast<std::uint16_t>(0x1600 | al);
    regs.tick = routine;
    SerialServiceExchange(regs);
    return regs.ax;
}

void TwoPorts(std::uint16_t a, std::uint16_t b) {
    bool both = Ax(0x0400, a) == kSignature && Ax(0x0400, b) == kSignature;
    Ax(0x0023, a);
    Ax(0x0023, b);
    Send(a, "PORT A\r\n");
    Send(b, "PORT B\r\n");
    both = both && DataWaits(a) && DataWaits(b);
    both = both && (Ax(0x0200, a) & 0xFF) == 'a' && (Ax(0x0200, b) & 0xFF) == 'b';
    Report("two-ports", both);
    Ax(0x0500, b);
}

void Presence() {
    SerialCallRegisters any = Call(0x0400, kAnyPort);
    Report("presence", any.ax == kSignature && any.bx == kRevisionAndHighest);
    Report("no-such-port", Ax(0x0400, 4) != kSignature);
    SerialCallRegisters on = Call(0x0400, gPort);
    SerialCallRegisters again = Call(0x1C00, gPort);
    Report("activate", on.ax == kSignature && on.bx == kRevisionAndHighest && again.ax == kSignature &&
                           again.bx == kRevisionAndHighest);
    // 38400, eight bits, no parity, one stop bit: the carrier, bit 3, room
    // and nothing queued.
    Report("initialise", (Ax(0x0023) & 0x6088) == 0x6088);
}

void Record() {
    std::uint8_t record[24];
    for (std::uint8_t& b : record) b = 0xEE;
    bool whole = Information(record, sizeof record) == 19 && Word(&record[0]) == 19 && record[2] == 5 &&
                 Word(&record[8]) == kBlock && Word(&record[10]) == kBlock && Word(&record[12]) == kBlock &&
                 Word(&record[14]) == kBlock && record[16] == 80 && record[17] == 25 && record[18] == 0x20 &&
                 record[19] == 0xEE;
    Report("information", whole);
    for (std::uint8_t& b : record) b = 0xEE;
    Report("information-short", Information(record, 4) == 4 && Word(&record[0]) == 19 && record[4] == 0xEE);
    SerialCallRegisters timer = Call(0x0700, gPort);
    Report("timer", timer.ax == 0x121C && timer.dx == 55);
}

void Receiving() {
    Report("peek-none", Ax(0x0C00) == kNone);
    Report("read-block-0", ReadBlock(gBlock, 0) == 0);
    SerialCallRegisters none;
    none.ax = 0x1900;
    none.dx = gPort;
    none.esDi = gBlock;
    SerialServiceExchange(none);
    Report("write-block-0", none.ax == 0);

    Send(gPort, "PROBE KEY\r\n");  // the caller sends "k"
    bool peek = DataWaits(gPort) && Ax(0x0C00) == 'k' && Ax(0x0C00) == 'k';
    Report("peek-waiting", peek);
    Report("receive", Ax(0x0200) == 'k' && Ax(0x0C00) == kNone);

    bool added = TickRoutine(1, NestedTick) == 0;
    Send(gPort, "PROBE WAIT\r\n");  // the caller sends "w" a second later
    gInReceive = true;
    std::uint16_t waited = Ax(0x0200);
    gInReceive = false;
    bool removed = TickRoutine(0, NestedTick) == 0;
    Report("reentrant-refused", added && removed && waited == 'w' && gRefused > 0 && gRefused == gNested &&
                                    Ax(0x0C00) == kNone);

    bool watch = Ax(0x1001) == 0;
    Send(gPort, "PROBE CTRL-C\r\n");  // the caller sends Ctrl-C
    watch = watch && DataWaits(gPort) && Ax(0x1001) == 1 && Ax(0x0200) == 3 && Ax(0x1000) == 0;
    Report("ctrl-c", watch);

    Send(gPort, "PROBE BLOCK\r\n");  // the caller sends 2,048 letters
    int waiting = 0, still = 0;
    for (int waited = 0; waited < 20000 && waiting < kBlock && still < 1500; waited += kStepMs) {
        Pause(kStepMs);
        int now = InputWaiting();
        still = now == waiting ? still + kStepMs : 0;
        waiting = now;
    }
    for (std::uint8_t& b : gBlock) b = 0;
    int first = ReadBlock(gBlock, kBlock), total = first;
    for (int waited = 0; total < kBlock && waited < 10000; waited += kStepMs) {
        total += ReadBlock(gBlock + total, static_cast<std::uint16_t>(kBlock - total));
        if (total < kBlock) Pause(kStepMs);
    }
    bool letters = total == kBlock;
    for (int i = 0; i < kBlock && letters; ++i) letters = gBlock[i] == 'A' + i % 26;
    // A full buffer holds the caller back with RTS a character early; a line
    // that honours RTS may still bring the one character under way then.
    Report("read-block-2048", first >= waiting && first >= kBlock - 1 && letters);
}

void Sending() {
    for (int i = 0; i < kBlock; ++i) gBlock[i] = static_cast<std::uint8_t>('0' + i % 10);
    SerialCallRegisters block;
    block.ax = 0x1900;
    block.cx = kBlock;
    block.dx = gPort;
    block.esDi = gBlock;
    SerialServiceExchange(block);
    Report("write-block-2048", block.ax == kBlock);

    Ax(0x0F01);  // XON/XOFF on output
    Send(gPort, "PROBE XOFF\r\n");  // the caller holds the line for 3 s
    Pause(1000);
    Ax(0x0300);  // a line that moves when asked has seen the XOFF now
    SerialCallRegisters held;
    held.ax = 0x1900;
    held.cx = 6;
    held.dx = gPort;
    held.esDi = reinterpret_cast<const std::uint8_t*>("HELD\r\n");
    SerialServiceExchange(held);
    Pause(1000);
    Report("xoff-holds", held.ax == 6 && (Ax(0x0300) & 0x4000) == 0);
    Report("xon-releases", WaitFor(10000, [] { return (Ax(0x0300) & 0x4000) != 0; }));
    Ax(0x0F02);  // CTS/RTS: the modem's CTS lets it through
    Send(gPort, "PROBE CTS\r\n");
    Report("cts-rts", (Ax(0x0300) & 0x4000) != 0);
    Ax(0x0F00);
    Ax(0x1A01);
    Pause(100);
    Ax(0x1A00);
}

void Machine() {
    gTicks = 0;
    bool added = TickRoutine(1) == 0 && TickRoutine(1) == kNone;
    // The driver's calls go on meanwhile: the emulated driver's timer runs
    // its routines at them.
    WaitFor(2000, [] { return Ax(0x0300) != 0 && gTicks > 3; });
    bool removed = TickRoutine(0) == 0;
    int at = gTicks;
    WaitFor(300, [] { return Ax(0x0300) == 0; });
    Report("tick-routine", added && removed && at > 3 && gTicks == at && TickRoutine(0) == kNone);

    Call(0x1100, 0x050A);  // row 5, column 10
    bool cursor = Call(0x1200, gPort).dx == 0x050A;
    Ax(0x1578);  // 'x' through the BIOS
    bool bios = Call(0x1200, gPort).dx == 0x050B;
    Ax(0x1379);  // 'y' through ANSI
    bool ansi = Call(0x1200, gPort).dx == 0x050C;
    Report("screen", cursor && bios && ansi);
    Report("key-none", Ax(0x0D00) == kNone);
    Report("refused", Ax(0x1401) == kNone && Ax(0x1701) == kNone);
}

void HangingUp() {
    // The caller holds the line with XOFF for 3 s: the transmit buffer
    // fills however fast the line is.
    Ax(0x0F01);
    Send(gPort, "PROBE FILL\r\n");
    bool waiting = true;
    for (const char* p = "FILL\r\n"; *p != '\0'; ++p)
        waiting = waiting && (Ax(static_cast<std::uint16_t>(0x0100 | static_cast<std::uint8_t>(*p))) & 0x0080) != 0;
    Report("send-waiting", waiting);
    Pause(1000);
    Ax(0x0300);
    int taken = 0;
    bool full = false;
    while (!full && taken < 4 * kBlock) {
        if (Ax(0x0B2E) == 1)
            ++taken;
        else
            full = true;
    }
    // What the held line kept back of "FILL" and the dots fill the buffer.
    Report("send-until-full", full && taken >= kBlock - 6 && OutputFree() == 0);
    for (const char* p = "END\r\n"; *p != '\0'; ++p) Ax(static_cast<std::uint16_t>(0x0100 | static_cast<std::uint8_t>(*p)));
    Ax(0x0800);
    // Flushed: the caller has it all, so that dropping DTR cuts off nothing.
    Report("flush", (Ax(0x0300) & 0x4000) != 0);
    Ax(0x0F00);
    Ax(0x0600);
    Report("dtr-hangs-up", WaitFor(10000, [] { return (Ax(0x0300) & 0x0080) == 0; }));
    Ax(0x0601);
    Ax(0x0500);
    bool again = Ax(0x0400) == kSignature;
    Ax(0x1D00);
    Report("deactivate", again);
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (ProgramArgCount() < 1 || !FileOpen(gOut, ProgramArg(1), kFileCreate)) ProgramExit();
    if (ProgramArgCount() >= 2) gPort = static_cast<std::uint16_t>(TextToInt(ProgramArg(2)));
    if (ProgramArgCount() >= 3) TwoPorts(gPort, static_cast<std::uint16_t>(TextToInt(ProgramArg(3))));
    Presence();
    Record();
    Receiving();
    Sending();
    Machine();
    HangingUp();
    FileClose(gOut);
    ProgramExit();
}
