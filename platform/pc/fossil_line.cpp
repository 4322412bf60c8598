#include "platform/pc/fossil_line.h"

#include <chrono>
#include <thread>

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
};

// The door's thread only, like the calls themselves.
FossilPort gPorts[kFossilPorts];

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

}  // namespace

bool FossilLineServes(int port) { return port >= 1 && port <= kFossilPorts; }

void FossilLineOpen(int port) { Own(PortOf(port), port); }

// The emulated line stays the driver's until the PC starts again.
void FossilLineClose(int) {}

void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t, char, std::uint8_t) { PortOf(port).speed = speed; }

int FossilLineReceived(int port) { return QueueCount(PortOf(port).received); }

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
