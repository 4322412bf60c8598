// The emulated PC's bus as a whole: power-on, the chip-side switch, the
// start and stop of the line, and stepped mode.
//
// Who moves a COM port's bytes between its line buffers and its endpoint:
// the line belongs to the door's thread, which moves it at its looks (every
// idle wait, and now and then within a run of releases and port accesses).
// The line thread moves it only while the door stays away: the interrupt
// tick, which runs on the door's thread while it is away from the idle
// wait, hands the line over when a whole tick passed without a look, and
// the line thread hands it back at the first look the door tries
// meanwhile. The line owner lock is held by whichever of the two moves the
// line; a look that finds it held is refused, and that refusal is the
// line thread's signal to let go. Stepped mode has no line thread: the test
// moves the line.
//
// The line buffers are line_buffers.cpp, the door's looks door_looks.cpp,
// the away door's carrier (the tick and the line thread) away_line.cpp.
#include "platform/pc/bus.h"

#include <chrono>
#include <cstdlib>

#include "platform/host/endpoint.h"
#include "platform/host/endpoint_wake.h"
#include "platform/host/idle.h"
#include "platform/pc/cpu.h"
#include "platform/pc/away_line.h"
#include "platform/pc/door_looks.h"
#include "platform/pc/line_buffers.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

// How long the stop waits for the door's last bytes to reach the outside:
// in all, and with nothing moving.
constexpr auto kStopDrain = std::chrono::milliseconds(2000);
constexpr auto kStopStall = std::chrono::milliseconds(200);

void StopAtExit() { BusStop(); }

struct PowerOn {
    PowerOn() { PcReset(); }
} gPowerOn;

// Bytes the endpoints took from the line buffers in all.
std::uint32_t SentInAll() {
    std::uint32_t sent = 0;
    for (LineBuffers& b : gLineBuffers) sent += b.fromPc.read.load();
    return sent;
}

// Whether what the door said is out of the chips and the buffers (a chip
// with no endpoint sends into the void).
bool AllSent() {
    if (LineAnyToSend()) return false;
    for (int port = 1; port <= kLinePorts; ++port)
        if (ChipHoldsBytes(port) && LineEndpoint(port) != nullptr) return false;
    return true;
}

// What the door said last reaches the endpoints, unless the line stalls or
// the time is up.
void DrainBeforeStop() {
    auto start = std::chrono::steady_clock::now();
    auto lastMove = start;
    for (;;) {
        BusTakeInterrupts();
        BusServeAll();
        auto now = std::chrono::steady_clock::now();
        if (AllSent() || now - start > kStopDrain || now - lastMove > kStopStall) return;
        std::uint32_t before = SentInAll();
        HostIdleWait(5);
        if (SentInAll() != before) lastMove = std::chrono::steady_clock::now();
    }
}

}  // namespace

void BusSetLineSide(int port, const BusLineSide* side) {
    if (port < 1 || port > kLinePorts) return;
    LineSetSide(port, side);
    if (BusRunning()) BusServe(port);
}

void PcReset() {
    PicReset();
    Uart8250Reset();
    CpuReset();
    LineBuffersReset();
}

void PcWireIrq(int port, int irq) {
    if (port >= 1 && port <= kLinePorts) Uart8250SetIrq(port - 1, irq);
}

void BusStart() {
    if (gBusRunning.load()) return;
    static bool stopAtExit = false;
    if (!stopAtExit) {
        stopAtExit = true;
        std::atexit(StopAtExit);
    }
    DoorLooksAttach();
    // One pass of each side before the PC runs: the chips hold the
    // endpoints' modem lines from the start, so a carrier test right after
    // start-up does not depend on when the line is first looked at.
    bool news = false;
    ChipPass(&news);
    LinePass(false);
    ChipPass(&news);
    gBusLineEvent.store(false);
    // The idle wait and the endpoints reach the line through these.
    HostIdleSetLines(&kBusIdleLines);
    EndpointsSetWake(BusWake);
    gBusRunning.store(true);
    CpuSetRunning(true);
    AwayLineStart();
    ArmTick(true);
}

void BusStop() {
    if (!gBusRunning.load()) return;
    DrainBeforeStop();
    ArmTick(false);
    AwayLineStop();
    gBusRunning.store(false);
    CpuSetRunning(false);
}

bool BusStepPass() {
    // The line first, so that the chips meet fresh credit.
    bool news = false;
    bool moved = LinePass(false);
    {
        PcHold hold;
        if (ChipPass(&news)) moved = true;
    }
    if (LinePass(false)) moved = true;
    {
        PcHold hold;
        if (ChipPass(&news)) moved = true;
    }
    gBusLineEvent.store(false);
    if (CpuDeliver() > 0) moved = true;
    return moved;
}
bool BusStepReceive(int port, std::uint8_t byte) {
    if (port < 1 || port > kLinePorts) return false;
    bool fitted;
    {
        PcHold hold;
        fitted = Uart8250ReceiveRoom(port - 1) > 0;
        if (fitted) Uart8250Receive(port - 1, &byte, 1);
    }
    CpuDeliver();
    return fitted;
}

bool BusStepTransmit(int port, std::uint8_t* byte) {
    if (port < 1 || port > kLinePorts) return false;
    int n;
    {
        PcHold hold;
        n = Uart8250PeekSent(port - 1, byte, 1);
        Uart8250TakeSent(port - 1, n);
    }
    CpuDeliver();
    return n > 0;
}

void BusStepLines(int port, std::uint8_t lines) {
    if (port < 1 || port > kLinePorts) return;
    {
        PcHold hold;
        Uart8250SetLines(port - 1, lines);
    }
    CpuDeliver();
}

void BusStepTimeout(int port) {
    if (port < 1 || port > kLinePorts) return;
    {
        PcHold hold;
        Uart8250CharacterTimeout(port - 1);
    }
    CpuDeliver();
}
