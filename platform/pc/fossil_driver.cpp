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

// No driver, or one that does not answer the call: what the PC's BIOS
// would then answer, nothing (AX 0, the other registers as they were).
void Answer(SerialCallRegisters& regs) {
    if (!gResident || !FossilServiceServe(regs, gSignature)) regs.ax = 0;
}

}  // namespace

void FossilDriverStart(bool resident) {
    gResident = resident;
    gSignature = kSignature;
    gLogCount = 0;
    FossilServiceReset();
    FossilLinesReset();
}

void FossilDriverSetResident(bool resident) { gResident = resident; }
void FossilDriverSetSignature(std::uint16_t signature) { gSignature = signature; }

int FossilDriverLogCount() { return gLogCount; }
const FossilCall& FossilDriverLogEntry(int index) { return gLog[index < 0 ? 0 : index % kFossilLogMax]; }
void FossilDriverLogClear() { gLogCount = 0; }

void SerialServiceExchange(SerialCallRegisters& regs) {
    // A software interrupt: a step boundary of the PC's processor, then the
    // driver's own code, which the interrupt signal leaves alone; what the
    // call queued or changed meets the line before it returns.
    BusTakeInterrupts();
    CpuEnter();
    SerialCallRegisters asked = regs;
    Answer(regs);
    if (gResident && asked.dx < kFossilPorts && FossilLineOwned(asked.dx + 1)) BusServe(asked.dx + 1);
    CpuLeave();
    if (gLogCount < kFossilLogMax) {
        FossilCall& c = gLog[gLogCount++];
        c.ax = asked.ax;
        c.cx = asked.cx;
        c.dx = asked.dx;
        c.answer = regs.ax;
        c.blockLength = 0;
        if ((asked.ax >> 8) == 0x19 && asked.esDi != nullptr)
            while (c.blockLength < asked.cx && c.blockLength < kFossilLogBlockMax) {
                c.block[c.blockLength] = asked.esDi[c.blockLength];
                ++c.blockLength;
            }
    }
}

std::uint16_t SerialServiceCall(const SerialRegisters& regs) {
    SerialCallRegisters call;
    call.ax = regs.ax;
    call.cx = regs.cx;
    call.dx = regs.dx;
    call.esDi = regs.esDi;
    SerialServiceExchange(call);
    return call.ax;
}

bool FossilDriverOwns(int port) { return FossilLineOwned(port); }

void FossilDriverFinish(int timeoutMs) { FossilLinesFinish(timeoutMs); }
