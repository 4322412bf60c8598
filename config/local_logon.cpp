#include "config/local_logon.h"

#include <cstdint>

#include "config/command_line_record.h"
#include "config/drop_file.h"
#include "config/memory_notice.h"
#include "door/door_state.h"
#include "platform/console.h"

namespace {

// The box in the PC character set's single-line characters.
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomRight = static_cast<char>(217);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);
constexpr int kBoxInside = 31;
constexpr const char* kTitle = "          Local Logon          ";

constexpr std::uint16_t kLogonMinutes = 120;
constexpr std::uint16_t kLogonAccess = 255;

Text<kBoxInside + 2> BoxEdge(char left, char right) {
    Text<kBoxInside + 2> line;
    TextAppendChar(line, left);
    for (int i = 0; i < kBoxInside; ++i) TextAppendChar(line, kHorizontal);
    TextAppendChar(line, right);
    return line;
}

}  // namespace

void LocalLogon() {
    ConsoleClear();
    ConsoleWriteLine("");
    ConsoleWriteLine(BoxEdge(kTopLeft, kTopRight));
    Text<kBoxInside + 2> middle;
    TextAppendChar(middle, kVertical);
    TextAppend(middle, kTitle);
    TextAppendChar(middle, kVertical);
    ConsoleWriteLine(middle);
    ConsoleWriteLine(BoxEdge(kBottomLeft, kBottomRight));
    ConsoleWriteLine("");
    // The clear above took the notices; this logon may be their consequence.
    if (MemoryNoticeCount() > 0) {
        MemoryNoticeRepeat();
        ConsoleWriteLine("");
    }

    String prompt = MakeText("Please enter your name below (or leave blank for ");
    TextAppend(prompt, DoorState.SysopFirst);
    TextAppend(prompt, " ");
    TextAppend(prompt, DoorState.SysopLast);
    TextAppend(prompt, "):");
    ConsoleWriteLine(prompt);
    ConsoleWrite(">");
    String answer = ConsoleReadLine();

    if (answer.length == 0) {
        DoorState.UserFirstName = DoorState.SysopFirst;
        DoorState.UserLastName = DoorState.SysopLast;
    } else {
        // No blank: the whole answer is the last name, as a full-name line reads.
        int blank = TextFind(answer, ' ');
        TextAssign(DoorState.UserFirstName, blank < 0 ? String() : TextSlice(answer, 0, blank));
        TextAssign(DoorState.UserLastName, blank < 0 ? answer : TextSlice(answer, blank + 1));
    }
    // A mode forced on the command line outlasts the logon; the door is local here.
    DoorState.GraphicsMode = CommandLine.ForcedGraphics != 0 ? CommandLine.ForcedGraphics : std::uint8_t{kAnsiGraphics};
    DoorState.MinutesLeft = kLogonMinutes;
    DoorState.AccessLevel = kLogonAccess;
}
