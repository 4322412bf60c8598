#include <gtest/gtest.h>

#include "platform/host/dos_services.h"
#include "platform/multitasker.h"

namespace {

TEST(Multitasker, DetectsEachHostAndReleasesItsWay) {
    struct Case {
        DosHost host;
        std::uint8_t kind;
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
        EXPECT_EQ(counts.dosIdle + counts.vmRelease + counts.desqviewPause, 2);
    }
    DosSetHost(DosHost::kDos);
    MultitaskerKind = kPlainDos;
}

TEST(Multitasker, ReleaseBeforeDetectionIsTheDosIdleCall) {
    MultitaskerKind = kPlainDos;
    DosSetHost(DosHost::kWindows);
    DosResetReleases();
    GiveUpTimeSlice();
    EXPECT_EQ(DosReleases().dosIdle, 1);
    DosSetHost(DosHost::kDos);
}

}  // namespace
