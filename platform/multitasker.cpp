#include "platform/multitasker.h"

#include "platform/dos.h"

std::uint8_t MultitaskerKind = kPlainDos;

void DetectMultitasker() {
    MultitaskerKind = kPlainDos;

    // OS/2 reports a DOS major version of 20 and up to the programs it runs.
    Registers version;
    version.ax = 0x3000;
    SoftwareInterrupt(0x21, version);
    if (LowByte(version.ax) >= 20) {
        MultitaskerKind = kOs2;
        return;
    }

    // Set-date with an impossible date "DESQ": only DESQview answers.
    Registers desq;
    desq.ax = 0x2B01;
    desq.cx = 0x4445;
    desq.dx = 0x5351;
    SoftwareInterrupt(0x21, desq);
    if (LowByte(desq.ax) != 0xFF) {
        MultitaskerKind = kDesqview;
        return;
    }

    Registers windows;
    windows.ax = 0x160A;
    SoftwareInterrupt(0x2F, windows);
    if (windows.ax == 0) MultitaskerKind = kWindows;
}

void GiveUpTimeSlice() {
    Registers regs;
    switch (MultitaskerKind) {
        case kOs2:
        case kWindows:
            regs.ax = 0x1680;  // release the virtual machine's time slice
            SoftwareInterrupt(0x2F, regs);
            break;
        case kDesqview:
            regs.ax = 0x1000;  // DESQview pause
            SoftwareInterrupt(0x15, regs);
            break;
        default:
            SoftwareInterrupt(0x28, regs);  // DOS idle
            break;
    }
}
