// DOS and multitasker answers of the emulated PC. Each host is one row of a
// table; every time-slice release ends in the host idle wait.
#include "platform/dos.h"
#include "platform/pc/dos_services.h"
#include "platform/host/console_host.h"
#include "platform/host/idle.h"
#include "platform/multitasker.h"
#include "platform/pc/bus.h"

#include <atomic>

namespace {

struct HostAnswers {
    const char* name;
    std::uint8_t dosMajor;     // AL of interrupt 21h, AH 30h
    bool desqview;             // answers the DESQview date check
    bool windows;              // answers interrupt 2Fh, AX 160Ah
};

constexpr HostAnswers kHosts[] = {
    {"dos", 6, false, false},
    {"os2", 20, false, false},
    {"windows", 7, false, true},
    {"desqview", 6, true, false},
};

DosHost gHost = DosHost::kDos;
HostAnswers gMixed = {"mixed", 6, false, false};
bool gUseMixed = false;
DosReleaseCounts gCounts;

const HostAnswers& Answers() { return gUseMixed ? gMixed : kHosts[static_cast<int>(gHost)]; }

void SetAl(Registers& r, std::uint8_t al) { r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | al); }

}  // namespace

void DosServicesStart(DosHost host) {
    gHost = host;
    gUseMixed = false;
}

void DosSetHost(DosHost host) {
    gHost = host;
    gUseMixed = false;
}

void DosSetAnswers(std::uint8_t dosMajor, bool desqview, bool windows) {
    gMixed = HostAnswers{"mixed", dosMajor, desqview, windows};
    gUseMixed = true;
}

DosReleaseCounts DosReleases() { return gCounts; }

void DosResetReleases() { gCounts = DosReleaseCounts(); }

void MultitaskerNoteWork() { HostNoteActivity(); }

void SoftwareInterrupt(std::uint8_t vector, Registers& regs) {
    BusTakeInterrupts();  // a step boundary of the PC's processor
    const HostAnswers& host = Answers();
    switch (vector) {
        case 0x21:
            if (HighByte(regs.ax) == 0x30) {
                SetAl(regs, host.dosMajor);
            } else if (regs.ax == 0x2B01) {
                // An impossible date is refused with AL FFh, unless DESQview takes it.
                SetAl(regs, (host.desqview && regs.cx == 0x4445 && regs.dx == 0x5351) ? 0x00 : 0xFF);
            }
            break;
        case 0x2F:
            if (regs.ax == 0x160A) {
                if (host.windows) regs.ax = 0;
            } else if (regs.ax == 0x1680) {
                ++gCounts.vmRelease;
                if (host.windows || host.dosMajor >= 20) regs.ax = 0;
                ConsoleHostRelease();
            }
            break;
        case 0x15:
            if (regs.ax == 0x1000) {
                ++gCounts.desqviewPause;
                ConsoleHostRelease();
            }
            break;
        case 0x28:
            ++gCounts.dosIdle;
            ConsoleHostRelease();
            break;
        default:
            break;
    }
    BusTakeInterrupts();  // what woke a release from the line
}
