// The resident FOSSIL driver of the emulated PC: interrupt 14h answered by
// the shared FOSSIL service over the driver's own line (fossil_line.cpp),
// for ports 0 to 3; the UARTs and the kit's UART driver play no part in it.
#include "platform/pc/fossil_driver.h"

#include "platform/fossil.h"
#include "platform/fossil_service.h"
#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"
#include "platform/pc/fossil_line.h"

namespace {

constexpr std::uint16_t kSignature = kFossilServiceSignature;

// The door's thread only, like the calls themselves.
bool gResident = true;
std::uint16_t gSignature = kSignature;
FossilCall gLog[kFossilLogMax];
int gLogCount = 0;

std::uint16_t Answer(const SerialRegisters& regs) {
    // No driver: nothing answers, no signature, no carrier, no data.
    if (!gResident) return 0;
    return FossilServiceAnswer(regs, gSignature);
}

}  // namespace

void FossilDriverStart(bool resident) {
    gResident = resident;
    gSignature = kSignature;
    gLogCount = 0;
    FossilLinesReset();
}

void FossilDriverSetResident(bool resident) { gResident = resident; }
void FossilDriverSetSignature(std::uint16_t signature) { gSignature = signature; }

int FossilDriverLogCount() { return gLogCount; }
const FossilCall& FossilDriverLogEntry(int index) { return gLog[index < 0 ? 0 : index % kFossilLogMax]; }
void FossilDriverLogClear() { gLogCount = 0; }

std::uint16_t SerialServiceCall(const SerialRegisters& regs) {
    // A software interrupt: a step boundary of the PC's processor, then the
    // driver's own code, which the interrupt signal leaves alone; what the
    // call queued or changed meets the line before it returns.
    BusTakeInterrupts();
    CpuEnter();
    std::uint16_t answer = Answer(regs);
    if (gResident && regs.dx < kFossilPorts && FossilLineOwned(regs.dx + 1)) BusServe(regs.dx + 1);
    CpuLeave();
    if (gLogCount < kFossilLogMax) {
        FossilCall& c = gLog[gLogCount++];
        c.ax = regs.ax;
        c.cx = regs.cx;
        c.dx = regs.dx;
        c.answer = answer;
        c.blockLength = 0;
        if ((regs.ax >> 8) == 0x19 && regs.esDi != nullptr)
            while (c.blockLength < regs.cx && c.blockLength < kFossilLogBlockMax) {
                c.block[c.blockLength] = regs.esDi[c.blockLength];
                ++c.blockLength;
            }
    }
    return answer;
}

bool FossilDriverOwns(int port) { return FossilLineOwned(port); }

void FossilDriverFinish(int timeoutMs) { FossilLinesFinish(timeoutMs); }
