// UARTECHO FILE [OPEN]: the kit's UART driver on COM1 of the PC, its
// interrupt routine entered through the platform's interrupt entry. With a
// caller connected (after ANSWER) it greets, sends back every character in
// capitals until a 'q', answers "bye" and gives the port back; a lost
// carrier ends it too. FILE says how it ended and whether the port's vector,
// its IRQ's mask bit and its OUT2 are as found. With OPEN the line is first
// left as a BBS's own routine would have it: IRQ 4 unmasked, OUT2 raised.
#include "comm/uart_driver.h"
#include "dos/dos_output.h"
#include "base/helpers.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

constexpr std::uint8_t kPort = 1;
constexpr std::uint8_t kIrq4Vector = 0x0C;
constexpr std::uint16_t kBufferBytes = 512;
constexpr std::uint16_t kPicMask = 0x21, kMcr = 0x3FC;
constexpr std::uint8_t kIrq4Bit = 0x10, kOut2 = 0x08;

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    int out = OutputCreate(argv[1]);
    if (out < 0) return 1;
    if (argc > 2 && TextEquals(MakeText(argv[2]), "OPEN")) {
        PortOut(kPicMask, static_cast<std::uint8_t>(PortIn(kPicMask) & ~kIrq4Bit));
        PortOut(kMcr, static_cast<std::uint8_t>(PortIn(kMcr) | kOut2));
    }
    InterruptRoutine found = GetVector(kIrq4Vector);
    std::uint8_t foundMask = PortIn(kPicMask) & kIrq4Bit;
    std::uint8_t foundOut2 = PortIn(kMcr) & kOut2;
    UartStartup();
    if (!UartInstall(kPort, kBufferBytes, kBufferBytes)) return 1;
    UartSetLine(kPort, 38400, 8, 'N', 1);
    UartSendString(kPort, MakeText("hello from the kit's driver\r\n"));
    const char* ending = "carrier-lost";
    while (UartCarrier(kPort) != 0) {
        if ((UartPorts[kPort - 1].UartStatus.load() & InEmpty) != 0) continue;
        char c = static_cast<char>(UartTryRead(kPort));
        if (c == 'q') {
            UartSendString(kPort, MakeText("bye\r\n"));
            UartWaitSent(kPort);
            ending = "quit";
            break;
        }
        UartWrite(kPort, static_cast<std::uint8_t>(Capital(c)));
    }
    UartRelease();
    OutputLine(out, MakeText(ending));
    OutputLine(out, MakeText(GetVector(kIrq4Vector) == found ? "vector-given-back" : "vector-still-taken"));
    OutputLine(out, MakeText((PortIn(kPicMask) & kIrq4Bit) == foundMask ? "mask-as-found" : "mask-changed"));
    OutputLine(out, MakeText((PortIn(kMcr) & kOut2) == foundOut2 ? "out2-as-found" : "out2-changed"));
    OutputLine(out, MakeText(foundMask == 0 ? "found-unmasked" : "found-masked"));
    OutputClose(out);
    return 0;
}
