// FOSLINE FILE: FOSSIL.COM's line with a caller on COM1 (after ANSWER), one
// "name=value" line each into FILE. Function 00h sets 7E1 and then 7O1 (the
// UART's line control register after each); back at 7E1 it asks for a line
// and reads it up to its CR. Then at 8N1 it asks for a flood and stops
// reading while the caller sends more than the driver's receive buffer:
// it notes whether RTS fell (20 s at most), waits half a second more, reads
// it all up to a '$' (the letters A to Z over and over), noting RTS once
// more after it.
#include "base/helpers.h"
#include "dos/dos_output.h"
#include "platform/fossil.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

constexpr std::uint16_t kLineControl = 0x3F8 + 3, kModemControl = 0x3F8 + 4;
constexpr std::uint8_t kRts = 0x02;
// Function 00h's AL: 9600 bps, 7 data bits, 1 stop bit, even or odd parity;
// 38400 bps 8N1.
constexpr std::uint8_t k7E1 = 0xFA, k7O1 = 0xEA, k8N1 = 0x23;
constexpr std::uint16_t kBiosData = 0x40, kTickOffset = 0x6C;
constexpr std::uint16_t kTicksPerSecond = 18;

int gOut = -1;

std::uint16_t Ticks() { return FarReadWord(kBiosData, kTickOffset); }

std::uint16_t Call(std::uint16_t ax, const char* block = nullptr, std::uint16_t count = 0) {
    SerialRegisters regs;
    regs.ax = ax;
    regs.cx = count;
    regs.dx = 0;
    regs.esDi = reinterpret_cast<const std::uint8_t*>(block);
    return SerialServiceCall(regs);
}

void Report(const char* name, std::int32_t value) { OutputLine(gOut, TextJoin(TextJoin(name, "="), IntToText(value))); }

// Block writes until the driver took it all, then until it left the UART.
void Send(const char* text) {
    std::uint16_t left = static_cast<std::uint16_t>(CStringLength(text));
    while (left > 0) {
        std::uint16_t taken = Call(0x1900, text, left);
        text += taken;
        left = static_cast<std::uint16_t>(left - taken);
    }
    std::uint16_t start = Ticks();
    while ((Call(0x0300) & 0x4000) == 0 && static_cast<std::uint16_t>(Ticks() - start) < 5 * kTicksPerSecond) {
    }
}

// The next character, or -1 when none came within 'seconds'.
int Receive(int seconds) {
    std::uint16_t start = Ticks();
    while ((Call(0x0300) & 0x0100) == 0)
        if (static_cast<std::uint16_t>(Ticks() - start) > seconds * kTicksPerSecond) return -1;
    return Call(0x0200) & 0xFF;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    gOut = OutputCreate(argv[1]);
    if (gOut < 0) return 1;
    if (Call(0x0400) != 0x1954) return 1;

    Call(k7O1);
    Report("lcr-7o1", PortIn(kLineControl) & 0x3F);
    Call(k7E1);
    Report("lcr-7e1", PortIn(kLineControl) & 0x3F);
    Send("7E1?\r\n");
    String line;
    bool clean = true;
    for (int c = Receive(10); c >= 0 && c != '\r'; c = Receive(10)) {
        if (c < 0x20 || c > 0x7E) clean = false;
        TextAppendChar(line, static_cast<char>(c));
    }
    OutputLine(gOut, TextJoin("text-7e1=", line));
    Report("text-7e1-clean", clean ? 1 : 0);

    Call(k8N1);
    Send("FLOOD\r\n");
    // Unread, the buffer fills and the driver lowers RTS; a line that kept
    // sending meanwhile would lose what follows.
    std::uint16_t start = Ticks();
    while ((PortIn(kModemControl) & kRts) != 0 && static_cast<std::uint16_t>(Ticks() - start) < 20 * kTicksPerSecond) {
    }
    Report("rts-while-unread", (PortIn(kModemControl) & kRts) != 0 ? 1 : 0);
    start = Ticks();
    while (static_cast<std::uint16_t>(Ticks() - start) < kTicksPerSecond / 2) {
    }
    std::int32_t count = 0;
    bool inOrder = true;
    for (int c = Receive(10); c >= 0 && c != '$'; c = Receive(10)) {
        if (c != 'A' + count % 26) inOrder = false;
        ++count;
    }
    Report("flood-read", count);
    Report("flood-in-order", inOrder ? 1 : 0);
    Report("rts-after", (PortIn(kModemControl) & kRts) != 0 ? 1 : 0);
    Send("DONE\r\n");
    Call(0x0500);
    OutputClose(gOut);
    return 0;
}
