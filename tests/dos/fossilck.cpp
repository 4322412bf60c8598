// FOSSILCK FILE: what the resident FOSSIL driver shows after a door: one
// "name=0|1" line each into FILE. It answers the presence test, its entry
// telling the same revision and highest function as function 04h; it still
// drives COM1 (the UART's interrupts on), as a door left it; function 05h
// gives the port back (the interrupts off again, as it was found), and a
// later activation takes it once more.
#include "base/helpers.h"
#include "dos/dos_output.h"
#include "platform/dos/dos_call.h"
#include "platform/fossil.h"
#include "platform/ports.h"
#include "platform/program.h"

namespace {

constexpr std::uint16_t kCom1InterruptEnable = 0x3F8 + 1;

int gOut = -1;

void Report(const char* name, bool passed) { OutputLine(gOut, TextJoin(name, passed ? "=1" : "=0")); }

std::uint16_t Call(std::uint16_t ax, std::uint16_t dx) {
    SerialRegisters regs;
    regs.ax = ax;
    regs.dx = dx;
    return SerialServiceCall(regs);
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    gOut = OutputCreate(argv[1]);
    if (gOut < 0) return 1;
    Report("signature", Call(0x0400, 0x00FF) == 0x1954);
    SerialCallRegisters presence;
    presence.ax = 0x0400;
    presence.dx = 0x00FF;
    SerialServiceExchange(presence);
    DosRegs entry = DosInterrupt(0x21, 0x3514);
    std::uint16_t highest = FarReadWord(entry.es, static_cast<std::uint16_t>(entry.bx + 8)) & 0xFF;
    Report("entry", FarReadWord(entry.es, static_cast<std::uint16_t>(entry.bx + 6)) == 0x1954 &&
                        presence.bx == (0x0500 | highest) && highest == 0x1D);
    Report("port-driven", PortIn(kCom1InterruptEnable) != 0);
    Call(0x0500, 0);
    Report("port-given-back", PortIn(kCom1InterruptEnable) == 0);
    Call(0x0400, 0);
    Report("port-taken-again", PortIn(kCom1InterruptEnable) != 0);
    Call(0x0500, 0);
    OutputClose(gOut);
    return 0;
}
