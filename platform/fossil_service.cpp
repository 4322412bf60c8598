// The dispatch of interrupt 14h and the rules of a FOSSIL driver's buffers:
// which function does what, the status bits, the waits and their bounds, a
// block that takes what fits, the information record, the timer routines.
#include "platform/fossil_service.h"

namespace {

constexpr std::uint16_t kAnyPort = 0x00FF;
// Line status (AH) and modem status (AL) bits of functions 00h and 03h.
constexpr std::uint8_t kReceiveReady = 0x01;
constexpr std::uint8_t kOverrun = 0x02;
constexpr std::uint8_t kRoomToSend = 0x20;
constexpr std::uint8_t kSendEmpty = 0x40;
constexpr std::uint8_t kTimeout = 0x80;
constexpr std::uint8_t kModemAlwaysSet = 0x08;
constexpr std::uint8_t kModemLines = 0xF0;  // CTS, DSR, RI, DCD
constexpr std::uint8_t kDcd = 0x80;
// Function 10h's AL.
constexpr std::uint8_t kWatchKeys = 0x01, kStopTransmitter = 0x02;
constexpr std::uint8_t kCtrlC = 0x03, kCtrlK = 0x0B;
// Function 07h: the timer interrupt the tick routines hang on, its rate.
constexpr std::uint16_t kTimerAnswer = (18 << 8) | 0x1C;
constexpr std::uint16_t kMsPerTick = 55;
// How long a wait to send goes on with nothing leaving while the carrier
// holds (a caller that sent XOFF and went): 30 s of ticks.
constexpr std::uint32_t kSendStallTicks = 30 * 182 / 10;
constexpr std::uint8_t kScreenColumns = 80, kScreenRows = 25;
constexpr std::uint16_t kRecordSize = 19;

// Speeds of the codes in bits 7 to 5 of function 00h's AL.
constexpr std::int32_t kSpeeds[8] = {19200, 38400, 57600, 76800, 115200, 2400, 4800, 9600};
// Parity of bits 4 and 3: none, odd, none, even.
constexpr char kParities[4] = {'N', 'O', 'N', 'E'};

struct PortState {
    std::uint8_t speedCode = 0;  // as function 00h last set it; 0 = 19200
    bool watchKeys = false;      // function 10h's bit 0
};

PortState gPorts[kFossilPorts];
void (*gTicks[kFossilTickRoutines])() = {};
// Set while a call is answered: a call a tick routine makes then is refused.
volatile bool gBusy = false;
volatile bool gInTick = false;

bool Carrier(int port) { return (FossilLineModem(port) & kDcd) != 0; }

// AH line status, AL modem status.
std::uint16_t Status(int port) {
    std::uint8_t ah = 0;
    if (FossilLineReceived(port) > 0) ah |= kReceiveReady;
    if (FossilLineOverrun(port)) ah |= kOverrun;
    if (FossilLineRoom(port) > 0) ah |= kRoomToSend;
    if (FossilLineQueued(port) == 0) ah |= kSendEmpty;
    auto al = static_cast<std::uint8_t>(kModemAlwaysSet | (FossilLineModem(port) & kModemLines));
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t Initialise(int port, std::uint8_t al) {
    FossilLineOpen(port);
    FossilLineSetLine(port, kSpeeds[al >> 5], static_cast<std::uint8_t>(5 + (al & 0x03)), kParities[(al >> 3) & 0x03],
                      (al & 0x04) != 0 ? 2 : 1);
    gPorts[port - 1].speedCode = static_cast<std::uint8_t>(al >> 5);
    return Status(port);
}

std::uint16_t ReceiveWaiting(int port) {
    // A resident driver waits for ever; this one stops waiting when the
    // carrier goes, with the timeout bit, so that a door cannot hang on a
    // line nobody is on any more.
    while (FossilLineReceived(port) == 0) {
        if (!Carrier(port)) return static_cast<std::uint16_t>(kTimeout << 8);
        FossilLineWait(port);
        if (FossilLineTickDue()) FossilServiceTick();
    }
    return FossilLineTake(port);
}

// What a wait to send waits for.
enum class SendWait : std::uint8_t { kRoom, kEmpty };

bool StillWaiting(int port, SendWait wait) {
    return wait == SendWait::kRoom ? FossilLineRoom(port) == 0 : FossilLineQueued(port) > 0;
}

// Waits for room or for the last character to leave while the carrier is
// there and characters still leave: a wait ends when the line has been
// still for the stall bound. True when what it waited for came.
bool WaitToSend(int port, SendWait wait) {
    int left = FossilLineQueued(port);
    std::uint32_t since = FossilLineTicks();
    while (StillWaiting(port, wait)) {
        if (!Carrier(port)) return false;
        int now = FossilLineQueued(port);
        std::uint32_t ticks = FossilLineTicks();
        // The PC's tick count starts again at midnight.
        if (now != left || ticks < since) {
            left = now;
            since = ticks;
        } else if (ticks - since >= kSendStallTicks) {
            return false;
        }
        FossilLineWait(port);
        if (FossilLineTickDue()) FossilServiceTick();
    }
    return true;
}

std::uint16_t SendWaiting(int port, std::uint8_t c) {
    if (WaitToSend(port, SendWait::kRoom)) FossilLinePut(port, &c, 1);
    return Status(port);
}

std::uint16_t WriteBlock(int port, const std::uint8_t* bytes, std::uint16_t count) {
    // A full buffer waits a little for the line rather than spinning the
    // caller through call after call.
    if (count > 0 && FossilLineRoom(port) == 0 && Carrier(port)) FossilLineWait(port);
    if (bytes == nullptr) return 0;
    int room = FossilLineRoom(port);
    int taken = count < room ? count : room;
    if (taken > 0) FossilLinePut(port, bytes, taken);
    return static_cast<std::uint16_t>(taken);
}

std::uint16_t ReadBlock(int port, std::uint8_t* into, std::uint16_t room) {
    if (into == nullptr) return 0;
    std::uint16_t n = 0;
    while (n < room && FossilLineReceived(port) > 0) into[n++] = FossilLineTake(port);
    return n;
}

// Function 10h: whether a Ctrl-C or Ctrl-K waits among the input.
std::uint16_t BreakKeys(int port, std::uint8_t al) {
    PortState& p = gPorts[port - 1];
    bool came = false;
    if (p.watchKeys) {
        // The key stays in the input, for the door to read as well.
        int c = FossilLinePeek(port);
        came = c == kCtrlC || c == kCtrlK;
    }
    p.watchKeys = (al & kWatchKeys) != 0;
    FossilLineHoldOutput(port, (al & kStopTransmitter) != 0);
    return came ? 1 : 0;
}

void PutWord(std::uint8_t* record, int at, std::uint16_t value) {
    record[at] = static_cast<std::uint8_t>(value & 0xFF);
    record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t Information(int port, std::uint8_t* into, std::uint16_t room) {
    std::uint8_t record[kRecordSize];
    PutWord(record, 0, kRecordSize);
    record[2] = kFossilRevision;
    record[3] = kFossilDriverRevision;
    std::uint32_t name = FossilLineName();
    PutWord(record, 4, static_cast<std::uint16_t>(name & 0xFFFF));
    PutWord(record, 6, static_cast<std::uint16_t>(name >> 16));
    int inSize = FossilLineInputSize(port), outSize = FossilLineOutputSize(port);
    PutWord(record, 8, static_cast<std::uint16_t>(inSize));
    PutWord(record, 10, static_cast<std::uint16_t>(inSize - FossilLineReceived(port)));
    PutWord(record, 12, static_cast<std::uint16_t>(outSize));
    PutWord(record, 14, static_cast<std::uint16_t>(FossilLineRoom(port)));
    record[16] = kScreenColumns;
    record[17] = kScreenRows;
    record[18] = static_cast<std::uint8_t>(gPorts[port - 1].speedCode << 5);
    if (into == nullptr) return 0;
    std::uint16_t n = room < kRecordSize ? room : kRecordSize;
    for (std::uint16_t i = 0; i < n; ++i) into[i] = record[i];
    return n;
}

std::uint16_t TickRoutine(std::uint8_t al, void (*routine)()) {
    if (routine == nullptr) return kFossilRefused;
    for (auto& slot : gTicks)
        if (slot == routine) {
            if (al == 0) slot = nullptr;
            return al == 0 ? 0 : kFossilRefused;  // added twice: refused
        }
    if (al == 0) return kFossilRefused;  // not there to remove
    for (auto& slot : gTicks)
        if (slot == nullptr) {
            slot = routine;
            return 0;
        }
    return kFossilRefused;
}

// Functions that need no port: the answer, or false when unknown here.
bool ServeWithoutPort(SerialCallRegisters& regs, std::uint8_t function, std::uint8_t al) {
    switch (function) {
        case 0x07:
            regs.ax = kTimerAnswer;
            regs.dx = kMsPerTick;
            return true;
        case 0x0D:
            regs.ax = static_cast<std::uint16_t>(FossilConsoleKey(false));
            return true;
        case 0x0E:
            regs.ax = static_cast<std::uint16_t>(FossilConsoleKey(true));
            return true;
        case 0x11:
            FossilConsoleGoto(regs.dx >> 8, regs.dx & 0xFF);
            return true;
        case 0x12:
            regs.dx = static_cast<std::uint16_t>((FossilConsoleRow() << 8) | FossilConsoleColumn());
            return true;
        case 0x13:
        case 0x15:
            FossilConsoleWrite(al, function == 0x13);
            return true;
        case 0x14:
        case 0x17:
            // Neither a watchdog that reboots the PC nor a reboot on a door's
            // word: the sysop's machine is not the door's to restart.
            regs.ax = kFossilRefused;
            return true;
        case 0x16:
            regs.ax = TickRoutine(al, regs.tick);
            return true;
        default:
            return false;
    }
}

bool ServePort(SerialCallRegisters& regs, int port, std::uint8_t function, std::uint8_t al) {
    switch (function) {
        case 0x00:
            regs.ax = Initialise(port, al);
            return true;
        case 0x01:
            regs.ax = SendWaiting(port, al);
            return true;
        case 0x02:
            regs.ax = ReceiveWaiting(port);
            return true;
        case 0x03:
            FossilLineLook(port);
            regs.ax = Status(port);
            return true;
        case 0x04:
        case 0x1C:
            FossilLineOpen(port);
            regs.ax = kFossilServiceSignature;
            regs.bx = (kFossilRevision << 8) | kFossilHighestFunction;
            return true;
        case 0x05:
        case 0x1D:
            FossilLineClose(port);
            return true;
        case 0x06:
            FossilLineSetDtr(port, al != 0);
            return true;
        case 0x08:
            WaitToSend(port, SendWait::kEmpty);
            return true;
        case 0x09:
            FossilLinePurgeOutput(port);
            return true;
        case 0x0A:
            FossilLinePurgeInput(port);
            return true;
        case 0x0B:
            FossilLineLook(port);
            if (FossilLineRoom(port) == 0) {
                regs.ax = 0;
            } else {
                FossilLinePut(port, &al, 1);
                regs.ax = 1;
            }
            return true;
        case 0x0C: {
            FossilLineLook(port);
            int c = FossilLinePeek(port);
            regs.ax = c < 0 ? 0xFFFF : static_cast<std::uint16_t>(c);
            return true;
        }
        case 0x0F:
            FossilLineSetFlow(port, al);
            return true;
        case 0x10:
            FossilLineLook(port);
            regs.ax = BreakKeys(port, al);
            return true;
        case 0x18:
            FossilLineLook(port);
            regs.ax = ReadBlock(port, regs.into, regs.cx);
            return true;
        case 0x19:
            regs.ax = WriteBlock(port, regs.esDi, regs.cx);
            return true;
        case 0x1A:
            FossilLineBreak(port, al != 0);
            return true;
        case 0x1B:
            FossilLineLook(port);
            regs.ax = Information(port, regs.into, regs.cx);
            return true;
        default:
            return false;
    }
}

}  // namespace

bool FossilServiceServe(SerialCallRegisters& regs, std::uint16_t signature) {
    auto function = static_cast<std::uint8_t>(regs.ax >> 8);
    auto al = static_cast<std::uint8_t>(regs.ax & 0xFF);
    if (gBusy) {
        regs.ax = kFossilRefused;
        return true;
    }
    if ((function == 0x04 || function == 0x1C) && regs.dx == kAnyPort) {
        regs.ax = signature;
        regs.bx = (kFossilRevision << 8) | kFossilHighestFunction;
        return true;
    }
    gBusy = true;
    bool served = ServeWithoutPort(regs, function, al);
    if (!served && function <= kFossilHighestFunction && regs.dx < kFossilPorts && FossilLineServes(regs.dx + 1))
        served = ServePort(regs, regs.dx + 1, function, al);
    gBusy = false;
    if (FossilLineTickDue()) FossilServiceTick();
    return served;
}

void FossilServiceTick() {
    if (gInTick) return;
    gInTick = true;
    for (auto routine : gTicks)
        if (routine != nullptr) FossilLineRunTick(routine);
    gInTick = false;
}

void FossilServiceReset() {
    for (auto& p : gPorts) p = PortState{};
    for (auto& slot : gTicks) slot = nullptr;
    gBusy = false;
    gInTick = false;
}
