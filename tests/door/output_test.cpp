#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "door/door_state.h"
#include "door/output.h"
#include "door/ansi_commands.h"
#include "door/pipe_codes.h"
#include "door/exits.h"
#include "door/startup.h"
#include "platform/host/console_host.h"
#include "platform/pc/dos_services.h"
#include "platform/board/program.h"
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
    // Every mode but ANSI writes straight to the console, RIP and MAX too.
    for (std::uint8_t mode : {0, 3, 4, 5, 6}) {
        ResetDoorWorld();
        DoorState.GraphicsMode = mode;
        Print("\x1b[1;31mA");
        EXPECT_EQ(ScreenRow(1).substr(0, 8), "\x1b[1;31mA") << int(mode);
        EXPECT_EQ(Attr(8, 1), 0x07) << int(mode);
    }
    // In ANSI mode the local emulator takes the command.
    ResetDoorWorld();
    DoorState.GraphicsMode = kAnsiGraphics;
    Print("\x1b[1;31mA");
    EXPECT_EQ(ScreenRow(1).substr(0, 2), "A ");
    EXPECT_EQ(Attr(1, 1), 0x0C);
}

TEST_F(Output, ColourCodesWithNothingBetweenThemNeverWaitForTheClock) {
    // Output that draws nothing new still leaves the door with work: each
    // release after it returns at once, whatever the graphics mode.
    struct Case {
        const char* what;
        std::uint8_t mode;
        void (*write)();
    };
    const Case cases[] = {
        {"SetColors + empty Print, ANSI", kAnsiGraphics, [] { for (int i = 0; i < 20; ++i) { SetColors(7, 0); Print(""); } }},
        {"SetColors + empty Print, ASCII", kAsciiGraphics, [] { for (int i = 0; i < 20; ++i) { SetColors(7, 0); Print(""); } }},
        {"empty Prints", kAnsiGraphics, [] { for (int i = 0; i < 40; ++i) Print(""); }},
        {"PrintPipe |01|02 x15", kAnsiGraphics, [] {
             for (int i = 0; i < 15; ++i) PrintPipe(MakeText("|01|02"));
         }},
    };
    for (const Case& c : cases) {
        ResetDoorWorld();
        DoorState.GraphicsMode = c.mode;
        auto start = std::chrono::steady_clock::now();
        c.write();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(500)) << c.what;
    }
}

TEST(Exits, CarrierLostShowsItsMessageAndEndsWithZero) {
    // Two empty lines, then the message, on the console alone: no write goes
    // through the output path, so no time slice is given up.
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            ConsoleWrite("before\r\n");
            ReportScreenAtExit();
            CarrierLost();
        },
        ::testing::ExitedWithCode(0),
        ::testing::HasSubstr("row 1 [before] attr 07\n"
                             "row 4 [User Has Dropped Carrier - Returning to BBS] attr 07\n"
                             "cursor 1,5\nreleases 0\n"));
}

void AskForHelpAndReportAtExit() {
    static char name[] = "testdoor";
    static char help[] = "/?";
    static char* argv[] = {name, help, nullptr};
    ProgramSetArgs(2, argv);
    std::atexit([] {
        std::fprintf(stderr, "fore %d back %d local %d fossil %d\n", DoorState.CurrentFore, DoorState.CurrentBack,
                     DoorState.LocalMode, DoorState.UseFossil);
    });
}

TEST(Exits, StartUpPlacesTheColourDefaultsBeforeTheSetUp) {
    // A help request ends the set-up at the command line; the colours are
    // already in place then, and the connection flags still off.
    EXPECT_EXIT(
        {
            ResetDoorWorld();
            DoorState = DoorStateRecord{};
            AskForHelpAndReportAtExit();
            DoorStartSequence();
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("fore 7 back 0 local 0 fossil 0\n"));
}

TEST(Exits, DoorEndExitsWithZero) {
    EXPECT_EXIT(DoorEnd(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
