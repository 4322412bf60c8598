// PortIn and PortOut: each access reaches the chip at its address under the
// PC lock; an address where nothing answers reads FFh, as on a PC.
#include "platform/ports.h"

#include <mutex>

#include "platform/pc/bus.h"
#include "platform/pc/pc_lock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

bool IsPic(std::uint16_t address) { return address == 0x20 || address == 0x21 || address == 0xA0 || address == 0xA1; }

}  // namespace

thread_local bool tPcHeld = false;

std::mutex& PcLock() {
    static std::mutex lock;
    return lock;
}

std::uint8_t PortIn(std::uint16_t address) {
    std::uint8_t value = 0xFF;
    bool work = false;
    {
        PcHold hold;
        int chip = Uart8250At(address);
        if (chip >= 0) {
            value = Uart8250Read(chip, address - kUartChipBase[chip]);
            work = Uart8250TakeBusWork() || PicPending();
        } else if (IsPic(address)) {
            value = PicRead(address);
        }
    }
    if (work) BusKick();
    return value;
}

void PortOut(std::uint16_t address, std::uint8_t value) {
    bool work = false;
    {
        PcHold hold;
        int chip = Uart8250At(address);
        if (chip >= 0) {
            Uart8250Write(chip, address - kUartChipBase[chip], value);
            work = Uart8250TakeBusWork() || PicPending();
        } else if (IsPic(address)) {
            PicWrite(address, value);
            work = PicPending();
        }
    }
    if (work) BusKick();
}
