#include "platform/pc/fossil_line.h"

#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/fossil_service.h"
#include "platform/host/byte_queue.h"
#include "platform/host/endpoint.h"
#include "platform/host/idle.h"
#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"

namespace {

// How long one wait for the line lasts before the carrier is looked at
// again (a character to read, room to write, the first modem lines).
constexpr int kLineWaitMs = 20;
// How long activating a port waits for the line's modem lines to arrive.
constexpr int kFirstLinesMs = 500;

// One port; the door's thread's own.
struct FossilPort {
    ByteRing<kFossilReceiveBufferSize> received;
    ByteRing<kFossilTransmitBufferSize> transmit;
    std::uint8_t lines = 0;     // kLine* bits, as the bus last handed them
    bool linesKnown = false;    // the bus has handed them since activation
    bool owned = false;         // the port's line side is the driver's
    std::int32_t speed = 0;     // as function 00h set it; 0 before
    bool dtr = true;            // function 06h's; raised at activation
    std::uint8_t flow = 0;      // function 0Fh's AL
    bool xoffHeld = false;      // the caller sent XOFF, XON/XOFF on output on
    bool stopped = false;       // function 10h's transmitter stop
};

constexpr std::uint8_t kFlowXonOutput = 0x01, kFlowCtsRts = 0x02;
constexpr std::uint8_t kXon = 0x11, kXoff = 0x13;
// The PC's timer: 18.2 ticks a second.
constexpr int kTickMicroseconds = 54925;

// The door's thread only, like the calls themselves.
FossilPort gPorts[kFossilPorts];

FossilPort& PortOf(int port) { return gPorts[port - 1]; }

// The driver's side of a line, called by the bus on the door's thread.
int SideRoom(int port) { return QueueRoom(PortOf(port).received); }
void SideReceive(int port, const std::uint8_t* bytes, int count) {
    FossilPort& p = PortOf(port);
    if ((p.flow & kFlowXonOutput) == 0) {
        QueuePush(p.received, bytes, count);
        return;
    }
    // XON and XOFF hold and free the output; they are not input.
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == kXoff || bytes[i] == kXon) p.xoffHeld = bytes[i] == kXoff;
        else QueuePush(p.received, &bytes[i], 1);
    }
}
bool OutputHeld(const FossilPort& p) {
    return p.xoffHeld || p.stopped || ((p.flow & kFlowCtsRts) != 0 && (p.lines & kLineCts) == 0);
}
int SidePeek(int port, std::uint8_t* bytes, int max) {
    if (OutputHeld(PortOf(port))) return 0;
    return QueuePeek(PortOf(port).transmit, bytes, max);
}
void SideTake(int port, int count) { QueueDrop(PortOf(port).transmit, count); }
void SideLines(int port, std::uint8_t lines) {
    FossilPort& p = PortOf(port);
    p.lines = lines;
    p.linesKnown = true;
}
// A resident driver keeps RTS raised on a port it drives, DTR as the door
// set it; with CTS/RTS flow RTS falls while the receive buffer is full.
std::uint8_t SideControl(int port) {
    const FossilPort& p = PortOf(port);
    if (!p.owned) return 0;
    std::uint8_t control = p.dtr ? kControlDtr : 0;
    if ((p.flow & kFlowCtsRts) == 0 || QueueRoom(p.received) > 0) control |= kControlRts;
    return control;
}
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
    p.dtr = true;
    p.linesKnown = false;
    BusSetLineSide(port, &kFossilSide);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstLinesMs);
    while (!p.linesKnown && std::chrono::steady_clock::now() < until) LetLineMove(port, kLineWaitMs);
}

bool Carrier(const FossilPort& p) { return (p.lines & kLineDcd) != 0; }

std::chrono::steady_clock::time_point gStarted = std::chrono::steady_clock::now();
std::uint32_t gTicksRun = 0;

std::uint32_t TicksNow() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - gStarted);
    return static_cast<std::uint32_t>(us.count() / kTickMicroseconds);
}

}  // namespace

// The emulated PC has no timer to run the routines: the service runs them
// when a tick passed, and a door that made no call for a while gets one
// run, not a burst.
bool FossilLineTickDue() {
    std::uint32_t now = TicksNow();
    if (now == gTicksRun) return false;
    gTicksRun = now;
    return true;
}

bool FossilLineServes(int port) { return port >= 1 && port <= kFossilPorts; }

void FossilLineOpen(int port) { Own(PortOf(port), port); }

// The emulated line stays the driver's until the PC starts again.
void FossilLineClose(int) {}

void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t, char, std::uint8_t) { PortOf(port).speed = speed; }

int FossilLineReceived(int port) { return QueueCount(PortOf(port).received); }

// The line holds back what the buffer has no room for: nothing is lost.
bool FossilLineOverrun(int) { return false; }

int FossilLinePeek(int port) {
    std::uint8_t c = 0;
    return QueuePeek(PortOf(port).received, &c, 1) == 1 ? c : -1;
}

int FossilLineInputSize(int) { return kFossilReceiveBufferSize; }
int FossilLineOutputSize(int) { return kFossilTransmitBufferSize; }

void FossilLineSetDtr(int port, bool raised) {
    PortOf(port).dtr = raised;
    LetLineMove(port, 0);
}

void FossilLineSetFlow(int port, std::uint8_t flow) {
    FossilPort& p = PortOf(port);
    p.flow = flow;
    if ((flow & kFlowXonOutput) == 0) p.xoffHeld = false;
}

void FossilLineHoldOutput(int port, bool held) { PortOf(port).stopped = held; }

// The emulated line carries no break.
void FossilLineBreak(int, bool) {}

std::uint32_t FossilLineTicks() { return TicksNow(); }

void FossilLineRunTick(void (*routine)()) { routine(); }

// No DOS program reads the emulated driver's memory: no name to point at.
std::uint32_t FossilLineName() { return 0; }

int FossilConsoleKey(bool wait) {
    if (!wait && !ConsoleKeyWaiting()) return -1;
    std::uint8_t c = ConsoleReadKey();
    if (c != 0) return c;
    return ConsoleReadKey() << 8;  // an extended key: its scan code
}

void FossilConsoleGoto(int row, int column) { ConsoleGoto(column + 1, row + 1); }
int FossilConsoleRow() { return ConsoleRow() - 1; }
int FossilConsoleColumn() { return ConsoleColumn() - 1; }

void FossilConsoleWrite(std::uint8_t c, bool) {
    char ch = static_cast<char>(c);
    ConsoleWriteChars(&ch, 1);
}

std::uint8_t FossilLineTake(int port) {
    std::uint8_t c = 0;
    QueueTake(PortOf(port).received, &c, 1);
    HostNoteActivity();  // the door has work: its next release does not sleep
    return c;
}

int FossilLineRoom(int port) { return QueueRoom(PortOf(port).transmit); }
int FossilLineQueued(int port) { return QueueCount(PortOf(port).transmit); }

void FossilLinePut(int port, const std::uint8_t* bytes, int count) {
    if (QueuePush(PortOf(port).transmit, bytes, count) > 0) HostNoteActivity();
}

void FossilLinePurgeInput(int port) { QueueDrop(PortOf(port).received, QueueCount(PortOf(port).received)); }
void FossilLinePurgeOutput(int port) { QueueDrop(PortOf(port).transmit, QueueCount(PortOf(port).transmit)); }

std::uint8_t FossilLineModem(int port) {
    return static_cast<std::uint8_t>(PortOf(port).lines & (kLineCts | kLineDsr | kLineRi | kLineDcd));
}

void FossilLineWait(int port) { LetLineMove(port, kLineWaitMs); }

// Without a line thread the line moves only when someone steps it.
void FossilLineLook(int port) { LetLineMove(port, 0); }

namespace {

void ResetPort(FossilPort& p) {
    QueueClear(p.received);
    QueueClear(p.transmit);
    // A port never used is left unwritten: its record's pages stay unused.
    if (p.lines == 0 && !p.linesKnown && !p.owned && p.speed == 0) return;
    p.lines = 0;
    p.linesKnown = false;
    p.owned = false;
    p.speed = 0;
    p.dtr = true;
    p.flow = 0;
    p.xoffHeld = false;
    p.stopped = false;
}

}  // namespace

void FossilLinesReset() {
    for (int port = 1; port <= kFossilPorts; ++port) {
        FossilPort& p = PortOf(port);
        bool owned = p.owned;
        ResetPort(p);
        // A port the driver had goes back to its UART.
        if (owned) BusSetLineSide(port, nullptr);
    }
}

bool FossilLineOwned(int port) {
    if (port < 1 || port > kFossilPorts) return false;
    return PortOf(port).owned;
}

void FossilLinesFinish(int timeoutMs) {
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
