#include <gtest/gtest.h>

#include "door/door_state.h"
#include "door/output.h"
#include "door/startup.h"
#include "platform/host/console_host.h"
#include "platform/host/dos_services.h"
#include "support/door_world.h"

namespace {

class Output : public ::testing::Test {
protected:
    void SetUp() override { ResetDoorWorld(); }
};

TEST_F(Output, PrintLnEndsWithLfCrAndReleasesOncePerWrite) {
    PrintLn("Hello");
    Print("x");
    EXPECT_EQ(ScreenRow(1).substr(0, 5), "Hello");
    EXPECT_EQ(ScreenRow(2).substr(0, 1), "x");
    EXPECT_EQ(gConsole.column, 2);
    EXPECT_EQ(DosReleases().dosIdle, 2);
}

TEST_F(Output, PrintLnCutsTheWholeLineAt255) {
    // 254 characters keep only the LF, 255 keep no line end at all.
    struct Case {
        int length;
        int row;
        int column;
    };
    for (Case c : {Case{253, 6, 1}, Case{254, 6, 15}, Case{255, 5, 16}}) {
        ResetDoorWorld();
        ConsoleGoto(1, 2);
        PrintLn(std::string(static_cast<size_t>(c.length), 'a').c_str());
        // 240 characters fill rows 2 to 4; the rest lands on row 5.
        EXPECT_EQ(gConsole.row, c.row) << c.length;
        EXPECT_EQ(gConsole.column, c.column) << c.length;
    }
}

TEST_F(Output, AsciiModeShowsControlCharactersAsGlyphs) {
    Print("\x1b[2J\f");
    EXPECT_EQ(ScreenRow(1).substr(0, 5), "\x1b[2J\f");
}

TEST(Exits, CarrierLostShowsItsMessageAndEndsWithZero) {
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            CarrierLost();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Exits, DoorEndExitsWithZero) {
    EXPECT_EXIT(DoorEnd(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
