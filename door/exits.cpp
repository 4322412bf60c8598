#include "door/exits.h"

#include "base/colors.h"
#include "base/helpers.h"
#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/output.h"
#include "platform/console.h"
#include "platform/program.h"

namespace {

// The option lines of the help screen: the form, padded to 15, then the text.
struct HelpLine {
    const char* form;
    const char* text;
};

constexpr int kHelpFormWidth = 15;

constexpr HelpLine kHelpLines[] = {
    {"/A", "{Force ANSI Graphics Local Only}"},
    {"/R", "{Force RIP Graphics  Local Only}"},
    {"/M", "{Force MAX Graphics  Local Only}"},
    {"/B<Lockedbaud>", "{Set the Locked BaudRate}"},
    {"/C<comport>", "{Set the ComPort}"},
    {"/I<irq>", "{Set the IRQ}"},
    {"/F", "{Set Comm Routines to Fossil}"},
    {"/D<BBSType>", "{Taken From DROPFILE.INI Headers}"},
    {"/L", "{Set to Local Login - Will Use DropFile if Found}"},
    {"/N<Node>", "{Set the Node Number}     "},
    {"/P<DropFile>", "{Set the DropFile Path}"},
    {"/K<CTLFile>", "{Set the Control File}"},
    {"/?", "{Show this Screen}"},
};

// How long the eject message stays before the door ends.
constexpr int kEjectPauseMs = 500;

}  // namespace

void IdleTimeout() {
    PrintLn("");
    PrintLn("User KeyBoard Input Time Exceeded");
    PrintLn("");
    DoorEndFor(kEndIdle);
}

void SysopEject() {
    PrintLn("");
    PrintLn("");
    SetColors(kWhite, kBlack);
    PrintLn(kEjectWords);
    Pause(kEjectPauseMs);
    DoorEndFor(kEndEjected);
}

void TimeLimitExceeded() {
    PrintLn("(*** Time limit exceeded ***)");
    PrintLn("");
    DoorEndFor(kEndTimeUp);
}

void ShowCommandHelp() {
    ConsoleWriteLine(TextJoin(DoorState.DoorName, " Command Line Parameters"));
    ConsoleWriteLine("");
    ConsoleWriteLine("");
    for (const HelpLine& line : kHelpLines) {
        String text = PadRight(MakeText(line.form), kHelpFormWidth, ' ');
        TextAppend(text, line.text);
        ConsoleWriteLine(text);
    }
    // The serial port is not open yet, so there is nothing of the door's to
    // give back.
    ProgramExit();
}
