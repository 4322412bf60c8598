// The resident FOSSIL driver of the emulated PC: the line under the shared
// FOSSIL service, for ports 0 to 3 with buffers of its own;
// the UARTs and the kit's UART driver play no part in it. A port the door
// activates becomes the driver's side of that port's line on the bus, so the
// bus thread moves the bytes between these buffers and the port's endpoint
// as it does for a UART. Everything here is guarded by the PC's one lock,
// which the bus holds whenever it calls the line side.
#include "platform/pc/fossil_driver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/fossil.h"
#include "platform/fossil_service.h"
#include "platform/host/endpoint.h"
#include "platform/host/settings.h"
#include "platform/pc/bus.h"
#include "platform/pc/pc_lock.h"

namespace {

constexpr std::uint16_t kSignature = kFossilServiceSignature;
// How long one wait for the line lasts before the carrier is looked at
// again (a character to read, room to write, the first modem lines).
constexpr int kLineWaitMs = 20;
// How long activating a port waits for the line's modem lines to arrive.
constexpr int kFirstLinesMs = 500;

template <int N>
struct Ring {
    std::uint8_t bytes[N];
    int head = 0;  // next to take
    int count = 0;
    int Room() const { return N - count; }
    void Put(std::uint8_t b) {
        bytes[(head + count) % N] = b;
        ++count;
    }
    std::uint8_t Take() {
        std::uint8_t b = bytes[head];
        head = (head + 1) % N;
        --count;
        return b;
    }
    std::uint8_t At(int i) const { return bytes[(head + i) % N]; }
    void Drop(int n) {
        head = (head + n) % N;
        count -= n;
    }
    void Clear() { head = count = 0; }
};

// One port; every field guarded by PcLock().
struct FossilPort {
    Ring<kFossilReceiveBufferSize> received;
    Ring<kFossilTransmitBufferSize> transmit;
    std::uint8_t lines = 0;     // kLine* bits, as the bus last handed them
    bool linesKnown = false;    // the bus has handed them since activation
    bool owned = false;         // the port's line side is the driver's
    std::int32_t speed = 0;     // as function 00h set it; 0 before
};

FossilPort gPorts[kFossilPorts];
// Received, sent or the lines changed: a waiting call looks again.
std::condition_variable gChanged;
// Main thread only, like the calls themselves.
bool gResident = true;
std::uint16_t gSignature = kSignature;
FossilCall gLog[kFossilLogMax];
int gLogCount = 0;

FossilPort& PortOf(int port) { return gPorts[port - 1]; }

// The driver's side of a line, called by the bus with PcLock() held.
int SideRoom(int port) { return PortOf(port).received.Room(); }
void SideReceive(int port, const std::uint8_t* bytes, int count) {
    FossilPort& p = PortOf(port);
    for (int i = 0; i < count && p.received.Room() > 0; ++i) p.received.Put(bytes[i]);
    gChanged.notify_all();
}
int SidePeek(int port, std::uint8_t* bytes, int max) {
    FossilPort& p = PortOf(port);
    int n = p.transmit.count < max ? p.transmit.count : max;
    for (int i = 0; i < n; ++i) bytes[i] = p.transmit.At(i);
    return n;
}
void SideTake(int port, int count) {
    PortOf(port).transmit.Drop(count);
    gChanged.notify_all();
}
void SideLines(int port, std::uint8_t lines) {
    FossilPort& p = PortOf(port);
    p.lines = lines;
    p.linesKnown = true;
    gChanged.notify_all();
}
// A resident driver keeps DTR and RTS raised on a port it drives.
std::uint8_t SideControl(int port) { return PortOf(port).owned ? kControlDtr | kControlRts : 0; }
std::int32_t SideSpeed(int port) { return PortOf(port).speed; }

constexpr BusLineSide kFossilSide = {SideRoom, SideReceive, SidePeek, SideTake, SideLines, SideControl, SideSpeed,
                                     nullptr};

// Lets the line move, then gives 'hold' back: with the bus thread running,
// a wait of up to 'ms' for it to move something; without one (a stepped
// test), one pass of the bus done here, the lock let go meanwhile.
void LetLineMove(std::unique_lock<std::mutex>& hold, int ms) {
    if (BusRunning()) {
        hold.unlock();
        BusKick();
        hold.lock();
        if (ms > 0) gChanged.wait_for(hold, std::chrono::milliseconds(ms));
        return;
    }
    hold.unlock();
    if (!BusStepPass() && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold.lock();
}

// The port's line side becomes the driver's, DTR and RTS raised, and the
// call waits for the line's modem lines so that a carrier test right after
// answers truly.
void Own(FossilPort& p, int port, std::unique_lock<std::mutex>& hold) {
    if (p.owned) return;
    p.owned = true;
    p.linesKnown = false;
    hold.unlock();
    BusSetLineSide(port, &kFossilSide);
    hold.lock();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstLinesMs);
    while (!p.linesKnown && std::chrono::steady_clock::now() < until) LetLineMove(hold, kLineWaitMs);
}

bool Carrier(const FossilPort& p) { return (p.lines & kLineDcd) != 0; }

// The lock of the call being answered, held by Answer for the whole of it;
// the line procedures below let it go only to let the line move.
std::unique_lock<std::mutex>* gHold = nullptr;

}  // namespace

bool FossilLineServes(int port) { return port >= 1 && port <= kFossilPorts; }

void FossilLineOpen(int port) { Own(PortOf(port), port, *gHold); }

// The emulated line stays the driver's until the PC starts again.
void FossilLineClose(int) {}

void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t, char, std::uint8_t) {
    PortOf(port).speed = speed;
    // The bus may be asleep by now: wake it so that the line takes the new
    // speed at once, not at the next byte.
    BusKick();
}

int FossilLineReceived(int port) { return PortOf(port).received.count; }
std::uint8_t FossilLineTake(int port) { return PortOf(port).received.Take(); }
int FossilLineRoom(int port) { return PortOf(port).transmit.Room(); }
int FossilLineQueued(int port) { return PortOf(port).transmit.count; }

void FossilLinePut(int port, const std::uint8_t* bytes, int count) {
    FossilPort& p = PortOf(port);
    for (int i = 0; i < count; ++i) p.transmit.Put(bytes[i]);
    gHold->unlock();
    BusKick();
    gHold->lock();
}

void FossilLinePurgeInput(int port) { PortOf(port).received.Clear(); }
void FossilLinePurgeOutput(int port) { PortOf(port).transmit.Clear(); }

std::uint8_t FossilLineModem(int port) {
    return static_cast<std::uint8_t>(PortOf(port).lines & (kLineCts | kLineDsr | kLineRi | kLineDcd));
}

void FossilLineWait(int) { LetLineMove(*gHold, kLineWaitMs); }

// Without a bus thread the line moves only when someone steps it.
void FossilLineLook(int) {
    if (!BusRunning()) LetLineMove(*gHold, 0);
}

namespace {

std::uint16_t Answer(const SerialRegisters& regs) {
    // No driver: nothing answers, no signature, no carrier, no data.
    if (!gResident) return 0;
    std::unique_lock<std::mutex> hold(PcLock());
    gHold = &hold;
    std::uint16_t answer = FossilServiceAnswer(regs, gSignature);
    gHold = nullptr;
    return answer;
}

}  // namespace

void FossilDriverStart() {
    static const char* const kChoices[] = {"resident", "absent", nullptr};
    gResident = std::strcmp(SettingChoice("FOSSIL", kChoices, "resident"), "resident") == 0;
    gSignature = kSignature;
    gLogCount = 0;
    for (int port = 1; port <= kFossilPorts; ++port) {
        bool owned;
        {
            std::lock_guard<std::mutex> hold(PcLock());
            FossilPort& p = PortOf(port);
            owned = p.owned;
            p = FossilPort();
        }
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
    std::uint16_t answer = Answer(regs);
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
    std::lock_guard<std::mutex> hold(PcLock());
    return PortOf(port).owned;
}

void FossilDriverFinish(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(PcLock());
    for (FossilPort& p : gPorts) {
        if (!p.owned) continue;
        while (p.transmit.count > 0 && Carrier(p) && std::chrono::steady_clock::now() < until)
            LetLineMove(hold, kLineWaitMs);
    }
}
