#include "comm/fossil_binding.h"

#include <climits>

#include "comm/line_wait.h"
#include "platform/fossil.h"
#include "platform/multitasker.h"

namespace {

enum FossilFunctions : std::uint8_t {
    kInit = 0x00,
    kReceiveWait = 0x02,
    kStatus = 0x03,
    kActivate = 0x04,
    kPurgeOutput = 0x09,
    kPurgeInput = 0x0A,
    kWriteBlock = 0x19,
};

// Status bits: AH (line) and AL (modem).
constexpr std::uint16_t kDataReady = 0x0100;
constexpr std::uint16_t kCarrierDetect = 0x0080;
constexpr std::uint16_t kModemLines = 0x00F0;  // CTS, DSR, RI, DCD
constexpr std::uint16_t kRoomToSend = 0x2000;

// How long a driver that says it has room may take nothing before the rest
// of a block is given up.
constexpr long kTakesNothingHundredths = 3000;

// The sysop's F10 ended a wait for the line; every later block is dropped.
bool gEjected = false;

// Speed ranges and their codes, searched in order. The eight speeds of the
// driver are 2400, 4800, 9600, 19200, 38400, 57600, 76800 and 115200; a speed
// below 19200 that is none of them takes the nearest, a tie the higher one
// (so 0, 300 and 1200 run at 2400, 14400 at 19200), and anything above
// 115200 runs at 115200.
struct SpeedRow {
    std::int32_t highest;  // the row covers speeds above the previous row's
    std::uint8_t code;
};
constexpr SpeedRow kSpeedCodes[] = {
    {3599, 0xA0},       // 2400; also 0, 300, 1200 and anything negative
    {7199, 0xC0},       // 4800; 3600 is a tie and goes up
    {14399, 0xE0},      // 9600; 7200 is a tie and goes up
    {19200, 0x00},      // 19200; 14400 is a tie and goes up
    {38400, 0x20},      // above 19200 up to 38400: 28800 and 33600 too
    {57600, 0x40},
    {76800, 0x60},
    {INT32_MAX, 0x80},  // 115200 and everything faster
};

// The most characters one block write carries.
constexpr int kBlockMax = 255;

std::uint16_t Call(std::uint8_t function, std::uint8_t al, std::uint16_t port, std::uint16_t cx = 0,
                   const std::uint8_t* esDi = nullptr) {
    SerialRegisters regs;
    regs.ax = static_cast<std::uint16_t>((function << 8) | al);
    regs.cx = cx;
    regs.dx = port;
    regs.esDi = esDi;
    return SerialServiceCall(regs);
}

}  // namespace

std::uint8_t FossilSpeedCode(std::int32_t speed) {
    for (const SpeedRow& row : kSpeedCodes)
        if (speed <= row.highest) return row.code;
    return 0x80;
}

std::uint8_t FossilInit(std::uint16_t port, std::int32_t speed, std::uint8_t lineBits) {
    std::uint8_t al = static_cast<std::uint8_t>(FossilSpeedCode(speed) | (lineBits & 0x1F));
    return (Call(kInit, al, port) & kModemLines) != 0 ? 1 : 0;
}

std::uint8_t FossilCharReady(std::uint16_t port) { return (Call(kStatus, 0, port) & kDataReady) != 0 ? 1 : 0; }

std::uint8_t FossilRead(std::uint16_t port) { return static_cast<std::uint8_t>(Call(kReceiveWait, 0, port) & 0xFF); }

std::uint8_t FossilCarrier(std::uint16_t port) { return (Call(kStatus, 0, port) & kCarrierDetect) != 0 ? 1 : 0; }

std::uint8_t FossilDetect() { return Call(kActivate, 0, kFossilAnyPort) == kFossilSignature ? 1 : 0; }

void FossilActivate(std::uint16_t port) { Call(kActivate, 0, port); }

void FossilPurgeOutput(std::uint16_t port) { Call(kPurgeOutput, 0, port); }

void FossilPurgeInput(std::uint16_t port) { Call(kPurgeInput, 0, port); }

void FossilWriteBlock(std::uint16_t port, const String& text) {
    // The driver reads the block from the caller's memory, so it gets a
    // buffer of its own.
    std::uint8_t block[kBlockMax];
    int length = text.length;
    for (int i = 0; i < length; ++i) block[i] = static_cast<std::uint8_t>(text.chars[i]);
    if (FossilDetect() == 0) return;
    // A full transmit buffer takes only part of a block. Dropping the rest
    // would lose what the caller is meant to see, so it is offered again,
    // a time slice given up between offers, for as long as the carrier
    // holds and the line takes it: a caller slow to read keeps the buffer
    // full and is waited for. A driver that reports room yet takes nothing
    // for kTakesNothingHundredths has the rest given up, and F10 ends the
    // wait (the next output's carrier test or the eject then ends the door).
    int sent = 0;
    long since = -1;
    while (!gEjected) {
        std::uint16_t took = Call(kWriteBlock, 0, port, static_cast<std::uint16_t>(length - sent), block + sent);
        sent += took < length - sent ? took : length - sent;
        if (sent >= length) return;
        std::uint16_t status = Call(kStatus, 0, port);
        if (!(status & kCarrierDetect)) return;
        if (LineEjectKey()) gEjected = true;
        if (took > 0 || !(status & kRoomToSend)) {
            since = -1;
        } else if (since < 0) {
            since = LineHundredths();
        } else if (LineElapsed(since) >= kTakesNothingHundredths) {
            return;
        }
        GiveUpTimeSlice();
    }
}

bool FossilEjectPressed() { return gEjected; }
