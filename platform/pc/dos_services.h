// The emulated DOS and multitasker answers, switched by the board's host
// (DOORKIT_HOST).
#pragma once

#include <cstdint>

enum class DosHost : std::uint8_t { kDos, kOs2, kWindows, kDesqview };

void DosServicesStart(DosHost host);
void DosSetHost(DosHost host);
// Answers no real host gives together (tests of the detection order): the DOS
// major version, and whether the DESQview and the Windows checks answer.
// DosSetHost goes back to a host of the table.
void DosSetAnswers(std::uint8_t dosMajor, bool desqview, bool windows);

// How many time-slice releases each interrupt has carried, for tests.
struct DosReleaseCounts {
    long dosIdle = 0;       // interrupt 28h
    long vmRelease = 0;     // interrupt 2Fh, AX 1680h
    long desqviewPause = 0; // interrupt 15h, AX 1000h
};
DosReleaseCounts DosReleases();
void DosResetReleases();
