// The drop-file loader on any bytes, read as each shipped BBS type: load,
// the caller's fields, line lookups, free; the frees must give the heap back.
#include <unistd.h>

#include <cstdlib>

#include "config/command_line.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "door/door_state.h"
#include "fuzz_files.h"
#include "platform/host/console_host.h"
#include "platform/host/heap.h"
#include "platform/memory.h"

namespace {

// The shipped layouts, every type reading the same file name.
constexpr char kDefinitions[] =
    "[DOORSYS]\nDosName=FUZZ.DAT\nComPort=1\nBaudRate=2\nNode=4\nLockedBaud=5\nFirstName=10\nLastName=10\n"
    "CityState=11\nAccessLevel=15\nMinutesLeft=19\nAnsi=20\nHomePhone=12\nDataPhone=13\nTimesOn=16\nLastCall=17\n"
    "PageLength=21\nExpert=22\nUserNumber=26\nUploads=28\nDownloads=29\nBirthDate=32\nAlias=36\n"
    "[DORINFO]\nDosName=FUZZ.DAT\nComPort=4\nBaudRate=5\nFirstName=7\nLastName=8\nCityState=9\nAnsi=10\n"
    "AccessLevel=11\nMinutesLeft=12\nBBSName=1\n"
    "[DOOR32]\nDosName=FUZZ.DAT\nBaudRate=3\nFirstName=6\nLastName=6\nAccessLevel=8\nMinutesLeft=9\nAnsi=10\n"
    "Node=11\n"
    "[SFDOORS]\nDosName=FUZZ.DAT\nFirstName=2\nLastName=2\nBaudRate=5\nComPort=6\nMinutesLeft=7\nAnsi=10\n"
    "AccessLevel=11\nNode=24\nCityState=32\n";

constexpr const char* kTypes[] = {"DOORSYS", "DORINFO", "DOOR32", "SFDOORS"};

// The loader reads DROP.INI from the current directory, so the run moves into
// the scratch directory (paths on the command line were made absolute first).
bool Prepared() {
    ConsoleModelReset();  // the door's console is up before the drop file is read
    fuzz::WriteScratch("DROP.INI", reinterpret_cast<const std::uint8_t*>(kDefinitions), sizeof kDefinitions - 1);
    return chdir(fuzz::ScratchDir().c_str()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::AbsolutePathArguments(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Prepared();
    if (!ready) return 0;
    std::uint8_t choice = size > 0 ? data[0] : 0;
    HeapReset(fuzz::kHeapSizes[choice % 4]);
    DefReset();
    DropReset();
    CommandLineReset();
    std::size_t before = HeapMaxAvail();
    fuzz::WriteScratch("FUZZ.DAT", data, size);

    DoorState = {};
    DoorState.Node = 1;
    TextAssign(DoorState.BBSType, kTypes[(choice / 4) % 4]);
    CommandLine.ForcedGraphics = (choice & 0x10) != 0 ? 4 : 0;
    LoadDropFile();
    if (DoorState.UserFirstName.length > 30 || DoorState.UserLastName.length > 30) std::abort();
    if (DoorState.GraphicsMode < 1 || DoorState.GraphicsMode > 5) std::abort();
    if ((DoorState.BaudRate == 0 || DoorState.ComPort == 0) && !DoorState.LocalMode) std::abort();
    for (int n = -2; n <= DropLineCount() + 2 && n < 80; ++n) {
        auto line = static_cast<std::int16_t>(n);
        if (DropLine(line).length > kDropLineWidth) std::abort();
        DropLineInt(line);
        DropLineYesNo(line);
        DropLineSpeed(line);
    }
    DropLine(32767);
    DropLine(-32768);
    DefFree();
    DropFree();
    if (HeapMaxAvail() != before) std::abort();
    return 0;
}
