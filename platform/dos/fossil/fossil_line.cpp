// FOSSIL.COM's line: the PC's 8250 through the kit's UART driver, the one
// COM port the driver was loaded for, its buffers from the driver's own
// resident arena.
#include "platform/dos/fossil/fossil_line.h"

#include "comm/uart_driver.h"
#include "platform/fossil_service.h"
#include "platform/ports.h"

namespace {

constexpr std::uint16_t kModemStatus = 6, kLineStatus = 5;
constexpr std::uint8_t kTransmitterEmpty = 0x40;

int gServed = 0;
// The line as function 00h last set it; 0 before.
std::int32_t gSpeed = 0;
std::uint8_t gDataBits = 0, gStopBits = 0;
char gParity = 0;

bool Installed(int port) { return UartPorts[port - 1].Installed.load(); }
std::uint8_t Com(int port) { return static_cast<std::uint8_t>(port); }
std::uint16_t Register(int port, std::uint16_t offset) {
    return static_cast<std::uint16_t>(UartPortTable[port - 1].Base + offset);
}

}  // namespace

void FossilDosServe(int port) {
    gServed = port;
    UartStartup();
}

bool FossilLineServes(int port) { return port == gServed; }

void FossilLineOpen(int port) {
    if (Installed(port)) return;
    if (!UartInstall(Com(port), kFossilDosBufferSize, kFossilDosBufferSize)) return;
    // A door slow to read holds the caller back at the line rather than
    // losing characters once the buffer is full.
    UartPorts[port - 1].UartFlow.store(FlowRts);
    gSpeed = 0;
}

void FossilLineClose(int port) {
    if (Installed(port)) UartRelease();
}

void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits) {
    if (!Installed(port)) return;
    if (speed == gSpeed && dataBits == gDataBits && parity == gParity && stopBits == gStopBits) return;
    // Setting the UART empties its buffers: what is queued leaves at the
    // old speed first, while someone is there to receive it.
    while (FossilLineQueued(port) > 0 && (FossilLineModem(port) & 0x80) != 0) FossilLineWait(port);
    UartSetLine(Com(port), speed, dataBits, parity, stopBits);
    gSpeed = speed;
    gDataBits = dataBits;
    gParity = parity;
    gStopBits = stopBits;
}

int FossilLineReceived(int port) {
    if (!Installed(port)) return 0;
    return UartPorts[port - 1].InSize.load() - UartBufferLevel(Com(port), 'I');
}

// Bits above the character's size are the parity a UART strips; a line
// that hands them over anyway (DOSBox's modem does) must not make them data.
std::uint8_t FossilLineTake(int port) {
    std::uint8_t c = UartTryRead(Com(port));
    return gDataBits >= 5 && gDataBits < 8 ? static_cast<std::uint8_t>(c & ((1u << gDataBits) - 1)) : c;
}

int FossilLineRoom(int port) {
    if (!Installed(port)) return 0;
    return UartPorts[port - 1].OutSize.load() - UartBufferLevel(Com(port), 'O');
}

// The character in the UART itself counts until its last bit is out.
int FossilLineQueued(int port) {
    if (!Installed(port)) return 0;
    int queued = UartBufferLevel(Com(port), 'O');
    if ((PortIn(Register(port, kLineStatus)) & kTransmitterEmpty) == 0) ++queued;
    return queued;
}

void FossilLinePut(int port, const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) UartTryWrite(Com(port), bytes[i]);
}

void FossilLinePurgeInput(int port) { UartFlush(Com(port), 'I'); }
void FossilLinePurgeOutput(int port) { UartFlush(Com(port), 'O'); }

std::uint8_t FossilLineModem(int port) { return PortIn(Register(port, kModemStatus)) & 0xF0; }

// Halts until the next interrupt: the UART's, or the timer's tick at the
// latest, which is when the carrier is looked at again.
void FossilLineWait(int) { asm volatile("sti\n\thlt" ::: "memory"); }

// The interrupt routine moves this line by itself.
void FossilLineLook(int) {}
