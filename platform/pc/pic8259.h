// The AT's two 8259 interrupt controllers, master at 20h/21h and slave at
// A0h/A1h on master line 2. Called on the door's thread, the PC's processor.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int kIrqLines = 16;
// Power-on masks as a PC's firmware leaves them: timer, keyboard and the
// cascade open on the master, everything closed on the slave.
constexpr std::uint8_t kMasterMaskAtStart = 0xB8;
constexpr std::uint8_t kSlaveMaskAtStart = 0xFF;

void PicReset();
// A device drives its output onto IRQ line 'irq'; 'source' tells the
// devices sharing a line apart (0 to 31). The line is high while any source
// drives it, and its rising edge latches a request.
void PicDrive(int irq, int source, bool level);
std::uint8_t PicRead(std::uint16_t port);
void PicWrite(std::uint16_t port, std::uint8_t value);
// True when a request could reach the CPU now (unmasked, not blocked by an
// interrupt of equal or higher priority in service).
bool PicPending();
// PicPending as it stood after the last change to the controllers: a cheap
// look, to skip a delivery that has nothing to do.
// PicPending as of the last change, for a cheap look at every step boundary.
extern std::atomic<bool> gPicPendingHint;
inline bool PicPendingHint() { return gPicPendingHint.load(std::memory_order_relaxed); }
// Acknowledges the highest such request (IRR to ISR) and answers its
// vector; -1 when there is none.
int PicAcknowledge();

struct PicRegisters {
    std::uint8_t irr = 0;
    std::uint8_t isr = 0;
    std::uint8_t imr = 0;
};
PicRegisters PicMaster();
PicRegisters PicSlave();
