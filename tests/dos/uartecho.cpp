// UARTECHO FILE: the kit's UART driver on COM1 of the PC, its interrupt
// routine entered through the platform's interrupt entry. With a caller
// connected (after ANSWER) it greets, sends back every character in capitals
// until a 'q', answers "bye" and gives the port back; a lost carrier ends it
// too. FILE says how it ended and whether the port's vector is as found.
#include "comm/uart_driver.h"
#include "dos/dos_output.h"
#include "platform/program.h"

namespace {

constexpr std::uint8_t kPort = 1;
constexpr std::uint8_t kIrq4Vector = 0x0C;
constexpr std::uint16_t kBufferBytes = 512;

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    int out = OutputCreate(argv[1]);
    if (out < 0) return 1;
    InterruptRoutine found = GetVector(kIrq4Vector);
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
    OutputClose(out);
    return 0;
}
