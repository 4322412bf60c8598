// The dispatch of interrupt 14h and the rules of a FOSSIL driver's buffers:
// which function does what, the status bits, a receive that waits, a block
// write that takes what fits.
#include "platform/fossil_service.h"

namespace {

constexpr std::uint16_t kAnyPort = 0x00FF;
// Line status (AH) and modem status (AL) bits of functions 00h and 03h.
constexpr std::uint8_t kReceiveReady = 0x01;
constexpr std::uint8_t kRoomToSend = 0x20;
constexpr std::uint8_t kSendEmpty = 0x40;
constexpr std::uint8_t kTimeout = 0x80;
constexpr std::uint8_t kModemAlwaysSet = 0x08;
constexpr std::uint8_t kModemLines = 0xF0;  // CTS, DSR, RI, DCD
constexpr std::uint8_t kDcd = 0x80;

// Speeds of the codes in bits 7 to 5 of function 00h's AL.
constexpr std::int32_t kSpeeds[8] = {19200, 38400, 57600, 76800, 115200, 2400, 4800, 9600};
// Parity of bits 4 and 3: none, odd, none, even.
constexpr char kParities[4] = {'N', 'O', 'N', 'E'};

bool Carrier(int port) { return (FossilLineModem(port) & kDcd) != 0; }

// AH line status, AL modem status.
std::uint16_t Status(int port) {
    std::uint8_t ah = 0;
    if (FossilLineReceived(port) > 0) ah |= kReceiveReady;
    if (FossilLineRoom(port) > 0) ah |= kRoomToSend;
    if (FossilLineQueued(port) == 0) ah |= kSendEmpty;
    auto al = static_cast<std::uint8_t>(kModemAlwaysSet | (FossilLineModem(port) & kModemLines));
    return static_cast<std::uint16_t>((ah << 8) | al);
}

std::uint16_t Initialise(int port, std::uint8_t al) {
    FossilLineOpen(port);
    FossilLineSetLine(port, kSpeeds[al >> 5], static_cast<std::uint8_t>(5 + (al & 0x03)), kParities[(al >> 3) & 0x03],
                      (al & 0x04) != 0 ? 2 : 1);
    return Status(port);
}

std::uint16_t ReceiveWaiting(int port) {
    // A resident driver waits for ever; this one stops waiting when the
    // carrier goes, with the timeout bit, so that a door cannot hang on a
    // line nobody is on any more.
    while (FossilLineReceived(port) == 0) {
        if (!Carrier(port)) return static_cast<std::uint16_t>(kTimeout << 8);
        FossilLineWait(port);
    }
    return FossilLineTake(port);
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

}  // namespace

std::uint16_t FossilServiceAnswer(const SerialRegisters& regs, std::uint16_t signature) {
    auto function = static_cast<std::uint8_t>(regs.ax >> 8);
    if (function == 0x04 && regs.dx == kAnyPort) return signature;
    if (regs.dx >= kFossilPorts) return 0;
    int port = regs.dx + 1;
    if (!FossilLineServes(port)) return 0;
    switch (function) {
        case 0x00:
            return Initialise(port, static_cast<std::uint8_t>(regs.ax & 0xFF));
        case 0x02:
            return ReceiveWaiting(port);
        case 0x03:
            FossilLineLook(port);
            return Status(port);
        case 0x04:
            FossilLineOpen(port);
            return signature;
        case 0x05:
            FossilLineClose(port);
            return 0;
        case 0x09:
            FossilLinePurgeOutput(port);
            return 0;
        case 0x0A:
            FossilLinePurgeInput(port);
            return 0;
        case 0x19:
            return WriteBlock(port, regs.esDi, regs.cx);
        default:
            return 0;
    }
}
