// The resident FOSSIL driver of the emulated PC. It answers functions 00h,
// 02h, 03h, 04h, 09h, 0Ah and 19h for ports 0 to 3 with buffers of its own;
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
#include "platform/host/endpoint.h"
#include "platform/host/settings.h"
#include "platform/pc/bus.h"
#include "platform/pc/pc_lock.h"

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

// AH line status, AL modem status.
std::uint16_t Status(const FossilPort& p) {
    std::uint8_t ah = 0;
    if (p.received.count > 0) ah |= kReceiveReady;
    if (p.transmit.Room() > 0) ah |= kRoomToSend;
    if (p.transmit.count == 0) ah |= kSendEmpty;
    std::uint8_t al = static_cast<std::uint8_t>(kModemAlwaysSet | (p.lines & (kLineCts | kLineDsr | kLineRi | kLineDcd)));
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t Initialise(FossilPort& p, int port, std::uint8_t al, std::unique_lock<std::mutex>& hold) {
    Own(p, port, hold);
    p.speed = kSpeeds[al >> 5];
    // The bus may be asleep by now: wake it so that the line takes the new
    // speed at once, not at the next byte.
    BusKick();
    return Status(p);
}

std::uint16_t ReceiveWaiting(FossilPort& p, std::unique_lock<std::mutex>& hold) {
    // A resident driver waits for ever; this one stops waiting when the
    // carrier goes, with the timeout bit, so that a door cannot hang on a
    // line nobody is on any more.
    while (p.received.count == 0) {
        if (!Carrier(p)) return static_cast<std::uint16_t>(kTimeout << 8);
        LetLineMove(hold, kLineWaitMs);
    }
    return p.received.Take();
}

std::uint16_t WriteBlock(FossilPort& p, const std::uint8_t* bytes, std::uint16_t count,
                         std::unique_lock<std::mutex>& hold) {
    // A full buffer waits a little for the line rather than spinning the
    // caller through call after call.
    if (count > 0 && p.transmit.Room() == 0 && Carrier(p)) LetLineMove(hold, kLineWaitMs);
    int taken = 0;
    if (bytes != nullptr)
        while (taken < count && p.transmit.Room() > 0) p.transmit.Put(bytes[taken++]);
    if (taken > 0) {
        hold.unlock();
        BusKick();
        hold.lock();
    }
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
    std::unique_lock<std::mutex> hold(PcLock());
    switch (function) {
        case 0x00:
            return Initialise(p, port, static_cast<std::uint8_t>(regs.ax & 0xFF), hold);
        case 0x02:
            return ReceiveWaiting(p, hold);
        case 0x03:
            // Without a bus thread the line moves only when someone steps it.
            if (!BusRunning()) LetLineMove(hold, 0);
            return Status(p);
        case 0x04:
            Own(p, port, hold);
            return gSignature;
        case 0x09:
            p.transmit.Clear();
            return 0;
        case 0x0A:
            p.received.Clear();
            return 0;
        case 0x19:
            return WriteBlock(p, regs.esDi, regs.cx, hold);
        default:
            return 0;
    }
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
