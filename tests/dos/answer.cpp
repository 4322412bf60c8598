// ANSWER [SECONDS [FILE [PORT]]]: plays the BBS on COM1 (COM PORT, 1 to 4). It tells the modem to
// answer the first ring with RTS/CTS flow (AT&K3S0=1), waits for a caller's carrier and the
// modem's words after it, and ends with exit code 0 and DTR still raised, so
// that a door started next finds a connected line. Exit code 1 when no call
// came in SECONDS (default 20). FILE, when named, is made once DTR is up: the
// modem turns away a call that comes while DTR is down, so a caller waits
// for it.
#include "base/helpers.h"
#include "dos/dos_output.h"
#include "platform/dos.h"
#include "platform/dos/dos_call.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/serial_chips.h"

namespace {

std::uint16_t gCom = 0x3F8;  // or COM2's, as the command line says
constexpr std::uint8_t kEightNoneOne = kLcrEightBits, kDtrRts = kMcrDtr | kMcrRts;
constexpr std::uint16_t kDivisor57600 = 2;

constexpr std::uint16_t kBiosData = 0x40, kTickOffset = 0x6C;
constexpr std::uint16_t kTicksPerSecond = 18;
// The modem's words after the carrier rose have ended when the line has
// been quiet this long.
constexpr std::uint16_t kQuietTicks = 6;

std::uint16_t Ticks() { return FarReadWord(kBiosData, kTickOffset); }

void Send(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        while ((PortIn(gCom + kUartLsr) & kLsrThre) == 0) {
        }
        PortOut(gCom + kUartThr, static_cast<std::uint8_t>(*p));
    }
}

// Takes whatever the modem said; true when it said something.
bool Drain() {
    bool any = false;
    while ((PortIn(gCom + kUartLsr) & kLsrReady) != 0) {
        PortIn(gCom + kUartRbr);
        any = true;
    }
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    std::int32_t seconds = ProgramArgCount() >= 1 ? TextToInt(ProgramArg(1)) : 20;
    if (seconds <= 0) seconds = 20;
    constexpr std::uint16_t kBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    std::int32_t port = ProgramArgCount() >= 3 ? TextToInt(ProgramArg(3)) : 1;
    if (port >= 1 && port <= 4) gCom = kBases[port - 1];

    PortOut(gCom + kUartIer, 0);
    PortOut(gCom + kUartLcr, kLcrDlab);
    PortOut(gCom + kUartDll, LowByte(kDivisor57600));
    PortOut(gCom + kUartDlm, HighByte(kDivisor57600));
    PortOut(gCom + kUartLcr, kEightNoneOne);
    PortOut(gCom + kUartMcr, kDtrRts);
    Drain();
    Send("AT&K3S0=1\r");
    if (argc > 2) {
        int waiting = OutputCreate(argv[2]);
        if (waiting >= 0) OutputClose(waiting);
    }

    std::uint16_t start = Ticks();
    while ((PortIn(gCom + kUartMsr) & kMsrDcd) == 0) {
        Drain();
        if (static_cast<std::uint16_t>(Ticks() - start) > seconds * kTicksPerSecond) return 1;
    }
    std::uint16_t quiet = Ticks();
    while (static_cast<std::uint16_t>(Ticks() - quiet) < kQuietTicks)
        if (Drain()) quiet = Ticks();
    return 0;
}
