// FIELDS TYPE OUTPUT: loads DOOR.CTL and the drop file of BBS type TYPE from
// the current directory, as the door's start does, and writes what they
// gave, one field a line, into OUTPUT.
#include "platform/dos/dos_call.h"
#include "platform/program.h"
#include "support/config_fields.h"

namespace {

std::uint16_t Near(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 3) return 1;
    ConfigFieldsLoad(argv[1]);
    DosRegs created = DosInterrupt(0x21, 0x3C00, 0, 0, Near(argv[2]));
    if ((created.flags & kCarryFlag) != 0) return 1;
    for (int i = 0; i < kConfigFieldCount; ++i) {
        String line = ConfigFieldLine(i);
        TextAppend(line, "\r\n");
        DosInterrupt(0x21, 0x4000, created.ax, line.length, Near(line.chars));
    }
    DosInterrupt(0x21, 0x3E00, created.ax);
    return 0;
}
