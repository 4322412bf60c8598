#include "config/command_line.h"

#include "base/helpers.h"
#include "door/door_state.h"
#include "door/startup.h"
#include "platform/console.h"
#include "platform/program.h"

CommandLineRecord CommandLine{};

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

void ForceGraphics(std::uint8_t mode) {
    DoorState.GraphicsMode = mode;
    CommandLine.ForcedGraphics = mode;
}

// Applies one switch; 'value' is everything behind the letter.
void ApplyOption(char letter, const String& value) {
    switch (letter) {
        case 'A': ForceGraphics(kAnsiGraphics); break;
        case 'B': DoorState.LockedBaud = TextToInt(value); break;
        case 'C': DoorState.ComPort = KeepLowBits<std::uint8_t>(TextToInt(value)); break;
        case 'D': TextAssign(DoorState.BBSType, value); break;
        case 'F': DoorState.Fossil = true; break;
        case 'I': DoorState.Irq = KeepLowBits<std::int16_t>(TextToInt(value)); break;
        case 'K': TextAssign(DoorState.ControlFile, value); break;
        case 'L': DoorState.LocalMode = true; break;
        case 'M': ForceGraphics(kMaxGraphics); break;
        case 'N':
            DoorState.Node = KeepLowBits<std::uint16_t>(TextToInt(value));
            CommandLine.NodeGiven = true;
            break;
        case 'P': TextAssign(DoorState.DropFile, value); break;
        case 'R': ForceGraphics(kRipGraphics); break;
        case '?': ShowCommandHelp();
        default: break;  // not an option: ignored without a word
    }
}

}  // namespace

void CommandLineReset() { CommandLine = {}; }

void ParseCommandLine() {
    for (int i = 1; i <= ProgramArgCount(); ++i) {
        String arg = ProgramArg(i);
        if (arg.length < 2) continue;
        // The first character is never looked at: "/", "-" or anything else.
        char letter = UpperText(TextSlice(arg, 1, 1)).chars[0];
        ApplyOption(letter, TextSlice(arg, 2));
    }
    if (DoorState.ControlFile.length == 0) TextAssign(DoorState.ControlFile, "DOOR.CTL");
    if (DoorState.Node == 0) DoorState.Node = 1;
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
    DoorEnd();
}
