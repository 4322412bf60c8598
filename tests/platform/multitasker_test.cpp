/*
 * Checks which multitasker is detected from the answers of a simulated DOS host, and which release
 * call a given-up time slice then makes. Host, release counters and MultitaskerKind are global
 * state shared by the tests. Each test therefore sets what it depends on and puts the plain DOS
 * host back at its end.
 */
#include <gtest/gtest.h>

#include "platform/pc/dos_services.h"
#include "platform/multitasker.h"

namespace {

TEST(Multitasker, DetectsEachHostAndReleasesItsWay) {
    struct Case {
        DosHost host;
        std::uint8_t kind;
        // Names the one counter that must move for this host; OS/2 and Windows share vmRelease.
        long DosReleaseCounts::*counter;
    };
    for (Case c : {Case{DosHost::kDos, kPlainDos, &DosReleaseCounts::dosIdle},
                   Case{DosHost::kOs2, kOs2, &DosReleaseCounts::vmRelease},
                   Case{DosHost::kWindows, kWindows, &DosReleaseCounts::vmRelease},
                   Case{DosHost::kDesqview, kDesqview, &DosReleaseCounts::desqviewPause}}) {
        DosSetHost(c.host);
        DosResetReleases();
        DetectMultitasker();
        EXPECT_EQ(MultitaskerKind, c.kind);
        GiveUpTimeSlice();
        GiveUpTimeSlice();
        DosReleaseCounts counts = DosReleases();
        EXPECT_EQ(counts.*c.counter, 2);
        // The sum proves that the other counters stayed at zero.
        EXPECT_EQ(counts.dosIdle + counts.vmRelease + counts.desqviewPause, 2);
    }
    DosSetHost(DosHost::kDos);
    MultitaskerKind = kPlainDos;
}

TEST(Multitasker, FirstAnsweringCheckWins) {
    // OS/2's version comes before the DESQview check, which comes before Windows.
    struct Case {
        std::uint8_t dosMajor;
        bool desqview, windows;
        std::uint8_t kind;
    };
    // Major 20 gives OS/2 although the other two answer as well, while 19 falls through to them.
    for (Case c : {Case{20, true, true, kOs2}, Case{30, false, true, kOs2}, Case{19, false, false, kPlainDos},
                   Case{6, true, true, kDesqview}, Case{19, false, true, kWindows}}) {
        DosSetAnswers(c.dosMajor, c.desqview, c.windows);
        MultitaskerKind = kWindows;  // detection starts from plain DOS
        DetectMultitasker();
        EXPECT_EQ(MultitaskerKind, c.kind) << int(c.dosMajor) << c.desqview << c.windows;
    }
    DosSetHost(DosHost::kDos);
    MultitaskerKind = kPlainDos;
}

TEST(Multitasker, ReleaseBeforeDetectionIsTheDosIdleCall) {
    MultitaskerKind = kPlainDos;
    // The host is changed without a new detection, so the kind set above must decide the call.
    DosSetHost(DosHost::kWindows);
    DosResetReleases();
    GiveUpTimeSlice();
    EXPECT_EQ(DosReleases().dosIdle, 1);
    DosSetHost(DosHost::kDos);
}

}  // namespace
