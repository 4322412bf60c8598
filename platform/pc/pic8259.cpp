// Two 8259As in the AT arrangement: edge-triggered inputs, fixed
// priorities (0, 1, then 8-15 through line 2, then 3-7), non-specific and
// specific end of interrupt, OCW3 to read IRR or ISR at the command port.
#include "platform/pc/pic8259.h"

#include <atomic>

#include "platform/serial_chips.h"

std::atomic<bool> gPicPendingHint{false};

namespace {

struct Pic {
    PicRegisters r;
    bool readIsr = false;            // OCW3 chose ISR for command-port reads
    std::uint32_t sources[8] = {};   // who drives each input high
};

Pic gMaster;
Pic gSlave;


void Reset(Pic& p, std::uint8_t mask) {
    p = Pic();
    p.r.imr = mask;
}

// The lowest line (highest priority) that may be acknowledged, or -1: its
// request bit set, unmasked, and no line of equal or higher priority in
// service. 'extra' adds a request not latched in IRR (the cascade).
int Deliverable(const Pic& p, std::uint8_t extra) {
    unsigned want = static_cast<std::uint8_t>((p.r.irr | extra) & ~p.r.imr);
    if (want == 0) return -1;
    int line = __builtin_ctz(want);
    // A line in service at this priority or above holds it back.
    return (p.r.isr & ((2u << line) - 1)) ? -1 : line;
}

std::uint8_t SlaveRequest() {
    return Deliverable(gSlave, 0) >= 0 ? static_cast<std::uint8_t>(1u << kPicCascadeLine) : 0;
}

// Every change to the controllers passes here, so PicPending can answer
// from it: the chips ask on every register access.
bool gPending = false;

void Changed() {
    gPending = Deliverable(gMaster, SlaveRequest()) >= 0;
    gPicPendingHint.store(gPending, std::memory_order_relaxed);
}

void Command(Pic& p, std::uint8_t value) {
    if (value == kPicEoi) {  // non-specific EOI: the highest-priority bit in service
        for (int line = 0; line < 8; ++line)
            if (p.r.isr & (1u << line)) {
                p.r.isr = static_cast<std::uint8_t>(p.r.isr & ~(1u << line));
                break;
            }
    } else if ((value & static_cast<std::uint8_t>(~kPicEoiLine)) == kPicSpecificEoi) {  // specific EOI
        p.r.isr = static_cast<std::uint8_t>(p.r.isr & ~(1u << (value & kPicEoiLine)));
    } else if (value == kPicReadIrr) {
        p.readIsr = false;
    } else if (value == kPicReadIsr) {
        p.readIsr = true;
    }
    // Initialisation words are accepted and change nothing: the wiring is fixed.
}

}  // namespace

void PicReset() {
    Reset(gMaster, kMasterMaskAtStart);
    Reset(gSlave, kSlaveMaskAtStart);
    Changed();
}

void PicDrive(int irq, int source, bool level) {
    if (irq < 0 || irq >= kIrqLines || source < 0 || source > 31) return;
    Pic& p = irq < 8 ? gMaster : gSlave;
    int line = irq & 7;
    std::uint32_t before = p.sources[line];
    std::uint32_t bit = 1u << source;
    p.sources[line] = level ? before | bit : before & ~bit;
    if (before == 0 && p.sources[line] != 0) {
        p.r.irr = static_cast<std::uint8_t>(p.r.irr | (1u << line));
        Changed();
    }
}

std::uint8_t PicRead(std::uint16_t port) {
    switch (port) {
        case kPicMasterCommand: return gMaster.readIsr ? gMaster.r.isr : gMaster.r.irr;
        case kPicMasterMask: return gMaster.r.imr;
        case kPicSlaveCommand: return gSlave.readIsr ? gSlave.r.isr : gSlave.r.irr;
        case kPicSlaveMask: return gSlave.r.imr;
        default: return 0xFF;
    }
}

void PicWrite(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case kPicMasterCommand: Command(gMaster, value); break;
        case kPicMasterMask: gMaster.r.imr = value; break;
        case kPicSlaveCommand: Command(gSlave, value); break;
        case kPicSlaveMask: gSlave.r.imr = value; break;
        default: break;
    }
    Changed();
}

bool PicPending() { return gPending; }

int PicAcknowledge() {
    int line = Deliverable(gMaster, SlaveRequest());
    if (line < 0) return -1;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    gMaster.r.isr = static_cast<std::uint8_t>(gMaster.r.isr | bit);
    if (line == kPicCascadeLine) {
        int slaveLine = Deliverable(gSlave, 0);
        if (slaveLine >= 0) {
            std::uint8_t slaveBit = static_cast<std::uint8_t>(1u << slaveLine);
            gSlave.r.irr = static_cast<std::uint8_t>(gSlave.r.irr & ~slaveBit);
            gSlave.r.isr = static_cast<std::uint8_t>(gSlave.r.isr | slaveBit);
            Changed();
            return kPicSlaveVectors + slaveLine;
        }
    }
    gMaster.r.irr = static_cast<std::uint8_t>(gMaster.r.irr & ~bit);
    Changed();
    return kPicMasterVectors + line;
}


PicRegisters PicMaster() { return gMaster.r; }
PicRegisters PicSlave() { return gSlave.r; }
