// PortIn and PortOut: each access reaches the chip at its address; an
// address where nothing answers reads FFh, as on a PC. An access is a step
// boundary of the PC's processor: with interrupts enabled, what is pending
// is taken before it and after it.
#include "platform/ports.h"

#include <mutex>

#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"
#include "platform/serial_chips.h"

namespace {

bool IsPic(std::uint16_t address) {
    return address == kPicMasterCommand || address == kPicMasterMask || address == kPicSlaveCommand || address == kPicSlaveMask;
}

}  // namespace

namespace {

// Stepped mode only: a test's other thread may step the chips meanwhile.
struct SteppedHold {
    bool held = false;
    SteppedHold() {
        if (BusRunning() || tPcHeld) return;
        PcLock().lock();
        tPcHeld = held = true;
    }
    ~SteppedHold() {
        if (!held) return;
        tPcHeld = false;
        PcLock().unlock();
    }
};

}  // namespace

std::uint8_t PortIn(std::uint16_t address) {
    BusTakeInterruptsBefore();
    std::uint8_t value = 0xFF;
    {
        SteppedHold stepped;
        CpuEnter();
        int chip = Uart8250At(address);
        if (chip >= 0) {
            int offset = address - kUartChipBase[chip];
            if (offset == kUartIir) BusServe(chip + 1, kServeSend | kServeReceive | kServeLines);
            value = Uart8250Read(chip, offset);
            // A byte read from RBR makes room, which counts only once the
            // routine has chosen RTS for it (at its next IIR read).
            Uart8250TakeBusWork();
        } else if (IsPic(address)) {
            value = PicRead(address);
        }
        CpuLeave();
    }
    BusTakeInterrupts();
    return value;
}

void PortOut(std::uint16_t address, std::uint8_t value) {
    BusTakeInterruptsBefore();
    {
        SteppedHold stepped;
        CpuEnter();
        int chip = Uart8250At(address);
        if (chip >= 0) {
            Uart8250Write(chip, address - kUartChipBase[chip], value);
            std::uint8_t work = Uart8250TakeBusWork();
            if (work & kUartWorkControl) BusServe(chip + 1);
            else if (work & kUartWorkSend) BusServe(chip + 1, kServeSend);
        } else if (IsPic(address)) {
            PicWrite(address, value);
        }
        CpuLeave();
    }
    BusTakeInterrupts();
}
