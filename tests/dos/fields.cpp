// FIELDS TYPE OUTPUT: loads DOOR.CTL and the drop file of BBS type TYPE from
// the current directory, as the door's start does, and writes what they
// gave, one field a line, into OUTPUT.
#include "dos/dos_output.h"
#include "platform/program.h"
#include "support/config_fields.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 3) return 1;
    ConfigFieldsLoad(argv[1]);
    int out = OutputCreate(argv[2]);
    if (out < 0) return 1;
    for (int i = 0; i < kConfigFieldCount; ++i) OutputLine(out, ConfigFieldLine(i));
    OutputClose(out);
    return 0;
}
