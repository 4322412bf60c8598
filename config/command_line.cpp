/*
 * Turns the program's arguments into start-up settings. ParseCommandLine cuts each argument into a
 * letter and a value, ApplyOption acts on the pair, and defaults fill an empty control file name
 * or a zero node afterwards. A repeated switch overwrites its earlier value.
 */
#include "config/command_line.h"

#include "base/helpers.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "platform/program.h"

namespace {

// The mode is stored twice because LoadDropFile rewrites DoorState.GraphicsMode and takes the
// forced mode back from the record.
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

void ParseCommandLine() {
    for (int i = 1; i <= ProgramArgCount(); ++i) {
        String arg = ProgramArg(i);
        if (arg.length < 2) continue;
        // The first character is never looked at: "/", "-" or anything else.
        char letter = UpperText(TextSlice(arg, 1, 1)).chars[0];
        // For "/N2" the letter is N and the value is "2".
        ApplyOption(letter, TextSlice(arg, 2));
    }
    if (DoorState.ControlFile.length == 0) TextAssign(DoorState.ControlFile, "DOOR.CTL");
    // NodeGiven stays unset for this default, so a drop file may still name another node; after
    // "/N0" it is set and node 1 stands.
    if (DoorState.Node == 0) DoorState.Node = 1;
}
