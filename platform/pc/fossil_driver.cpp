// The resident FOSSIL driver of the emulated PC. It answers functions 00h,
// 02h, 03h, 04h, 09h, 0Ah and 19h for ports 0 to 3 with buffers of its own;
// the UARTs and the kit's UART driver play no part in it. A port the door
// activates becomes the driver's side of that port's line on the bus: its
// buffers meet the port's line buffers on the door's thread, at each call
// and whenever the line side has news, as a resident driver's own
// interrupt routine would.
#include "platform/pc/fossil_driver.h"

#include <chrono>
#include <thread>

#include "platform/fossil.h"
#include "platform/host/byte_queue.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"

namespace {

constexpr std::uint16_t kSignature = 0x1954;
constexpr std::uint16_t kAnyPort = 0x00FF;
// Line status (AH) and modem status (AL) bits of functions 00h and 03h.
constexpr std::uint8_t kReceiveReady = 0x01;
constexpr std::uint8_t kRoomToSend = 0x20;
constexpr std::uint8_t kSendEmpty = 0x40;
constexpr std::uint8_t kTimeout = 0x80;
constexpr std::uint8_t kModemAlwaysSet = 0x08;
// How long one wait for the line lasts before the carrier is looked at
// again (a character to read, room to write, the first modem lines).
constexpr int kLineWaitMs = 20;
// How long activating a port waits for the line's modem lines to arrive.
constexpr int kFirstLinesMs = 500;

// Speeds of the codes in bits 7 to 5 of function 00h's AL.
constexpr std::int32_t kSpeeds[8] = {19200, 38400, 57600, 76800, 115200, 2400, 4800, 9600};

// One port; the door's thread's own.
struct FossilPort {
    ByteRing<kFossilReceiveBufferSize> received;
    ByteRing<kFossilTransmitBufferSize> transmit;
    std::uint8_t lines = 0;     // kLine* bits, as the bus last handed them
    bool linesKnown = false;    // the bus has handed them since activation
    bool owned = false;         // the port's line side is the driver's
    std::int32_t speed = 0;     // as function 00h set it; 0 before
};

FossilPort gPorts[kFossilPorts];
// The door's thread only, like the calls themselves.
bool gResident = true;
std::uint16_t gSignature = kSignature;
FossilCall gLog[kFossilLogMax];
int gLogCount = 0;

FossilPort& PortOf(int port) { return gPorts[port - 1]; }

// The driver's side of a line, called by the bus on the door's thread.
int SideRoom(int port) { return QueueRoom(PortOf(port).received); }
void SideReceive(int port, const std::uint8_t* bytes, int count) { QueuePush(PortOf(port).received, bytes, count); }
int SidePeek(int port, std::uint8_t* bytes, int max) { return QueuePeek(PortOf(port).transmit, bytes, max); }
void SideTake(int port, int count) { QueueDrop(PortOf(port).transmit, count); }
void SideLines(int port, std::uint8_t lines) {
    FossilPort& p = PortOf(port);
    p.lines = lines;
    p.linesKnown = true;
}
// A resident driver keeps DTR and RTS raised on a port it drives.
std::uint8_t SideControl(int port) { return PortOf(port).owned ? kControlDtr | kControlRts : 0; }
std::int32_t SideSpeed(int port) { return PortOf(port).speed; }

constexpr BusLineSide kFossilSide = {SideRoom, SideReceive, SidePeek, SideTake, SideLines, SideControl, SideSpeed,
                                     nullptr};

// Lets the line move: with the line thread running, the port meets its
// line buffers and, if that brought nothing, the door waits up to 'ms' for
// the line side's news (asleep) and meets them again; without one (a
// stepped test), one pass of the bus done here.
void LetLineMove(int port, int ms) {
    if (BusRunning()) {
        BusServe(port);
        if (ms <= 0) return;
        HostIdleWait(ms);
        BusServeAll();
        BusServe(port);
        return;
    }
    if (!BusStepPass() && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The port's line side becomes the driver's, DTR and RTS raised, and the
// call waits for the line's modem lines so that a carrier test right after
// answers truly.
void Own(FossilPort& p, int port) {
    if (p.owned) return;
    p.owned = true;
    p.linesKnown = false;
    BusSetLineSide(port, &kFossilSide);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstLinesMs);
    while (!p.linesKnown && std::chrono::steady_clock::now() < until) LetLineMove(port, kLineWaitMs);
}

bool Carrier(const FossilPort& p) { return (p.lines & kLineDcd) != 0; }

// AH line status, AL modem status.
std::uint16_t Status(const FossilPort& p) {
    std::uint8_t ah = 0;
    if (QueueCount(p.received) > 0) ah |= kReceiveReady;
    if (QueueRoom(p.transmit) > 0) ah |= kRoomToSend;
    if (QueueCount(p.transmit) == 0) ah |= kSendEmpty;
    std::uint8_t al = static_cast<std::uint8_t>(kModemAlwaysSet | (p.lines & (kLineCts | kLineDsr | kLineRi | kLineDcd)));
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t Initialise(FossilPort& p, int port, std::uint8_t al) {
    Own(p, port);
    p.speed = kSpeeds[al >> 5];
    return Status(p);
}

std::uint16_t ReceiveWaiting(FossilPort& p, int port) {
    // A resident driver waits for ever; this one stops waiting when the
    // carrier goes, with the timeout bit, so that a door cannot hang on a
    // line nobody is on any more.
    while (QueueCount(p.received) == 0) {
        if (!Carrier(p)) return static_cast<std::uint16_t>(kTimeout << 8);
        LetLineMove(port, kLineWaitMs);
    }
    std::uint8_t c = 0;
    QueueTake(p.received, &c, 1);
    HostNoteActivity();  // the door has work: its next release does not sleep
    return c;
}

std::uint16_t WriteBlock(FossilPort& p, int port, const std::uint8_t* bytes, std::uint16_t count) {
    // A full buffer waits a little for the line rather than spinning the
    // caller through call after call.
    if (count > 0 && QueueRoom(p.transmit) == 0 && Carrier(p)) LetLineMove(port, kLineWaitMs);
    int taken = bytes != nullptr ? QueuePush(p.transmit, bytes, count) : 0;
    if (taken > 0) HostNoteActivity();
    return static_cast<std::uint16_t>(taken);
}

std::uint16_t Answer(const SerialRegisters& regs) {
    // No driver: nothing answers, no signature, no carrier, no data.
    if (!gResident) return 0;
    std::uint8_t function = static_cast<std::uint8_t>(regs.ax >> 8);
    if (function == 0x04 && regs.dx == kAnyPort) return gSignature;
    if (regs.dx >= kFossilPorts) return 0;
    int port = regs.dx + 1;
    FossilPort& p = PortOf(port);
    switch (function) {
        case 0x00:
            return Initialise(p, port, static_cast<std::uint8_t>(regs.ax & 0xFF));
        case 0x02:
            return ReceiveWaiting(p, port);
        case 0x03:
            // Without a line thread the line moves only when someone steps it.
            LetLineMove(port, 0);
            return Status(p);
        case 0x04:
            Own(p, port);
            return gSignature;
        case 0x09:
            QueueDrop(p.transmit, QueueCount(p.transmit));
            return 0;
        case 0x0A:
            QueueDrop(p.received, QueueCount(p.received));
            return 0;
        case 0x19:
            return WriteBlock(p, port, regs.esDi, regs.cx);
        default:
            return 0;
    }
}

void ResetPort(FossilPort& p) {
    QueueClear(p.received);
    QueueClear(p.transmit);
    p.lines = 0;
    p.linesKnown = false;
    p.owned = false;
    p.speed = 0;
}

}  // namespace

void FossilDriverStart(bool resident) {
    gResident = resident;
    gSignature = kSignature;
    gLogCount = 0;
    for (int port = 1; port <= kFossilPorts; ++port) {
        FossilPort& p = PortOf(port);
        bool owned = p.owned;
        ResetPort(p);
        // A port the driver had goes back to its UART.
        if (owned) BusSetLineSide(port, nullptr);
    }
}

void FossilDriverSetResident(bool resident) { gResident = resident; }
void FossilDriverSetSignature(std::uint16_t signature) { gSignature = signature; }

int FossilDriverLogCount() { return gLogCount; }
const FossilCall& FossilDriverLogEntry(int index) { return gLog[index < 0 ? 0 : index % kFossilLogMax]; }
void FossilDriverLogClear() { gLogCount = 0; }

std::uint16_t SerialServiceCall(const SerialRegisters& regs) {
    // A software interrupt: a step boundary of the PC's processor, then the
    // driver's own code, which the interrupt signal leaves alone; what the
    // call queued or changed meets the line before it returns.
    BusTakeInterrupts();
    CpuEnter();
    std::uint16_t answer = Answer(regs);
    if (gResident && regs.dx < kFossilPorts && PortOf(regs.dx + 1).owned) BusServe(regs.dx + 1);
    CpuLeave();
    if (gLogCount < kFossilLogMax) {
        FossilCall& c = gLog[gLogCount++];
        c.ax = regs.ax;
        c.cx = regs.cx;
        c.dx = regs.dx;
        c.answer = answer;
        c.blockLength = 0;
        if ((regs.ax >> 8) == 0x19 && regs.esDi != nullptr)
            while (c.blockLength < regs.cx && c.blockLength < kFossilLogBlockMax) {
                c.block[c.blockLength] = regs.esDi[c.blockLength];
                ++c.blockLength;
            }
    }
    return answer;
}

bool FossilDriverOwns(int port) {
    if (port < 1 || port > kFossilPorts) return false;
    return PortOf(port).owned;
}

void FossilDriverFinish(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    CpuEnter();
    for (int port = 1; port <= kFossilPorts; ++port) {
        FossilPort& p = PortOf(port);
        if (!p.owned) continue;
        while (QueueCount(p.transmit) > 0 && Carrier(p) && std::chrono::steady_clock::now() < until)
            LetLineMove(port, kLineWaitMs);
    }
    CpuLeave();
}
