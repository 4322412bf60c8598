// The control-file reader on any bytes: load, every lookup, reset.
#include <cstdlib>

#include "config/control_file.h"
#include "door/door_state.h"
#include "fuzz_files.h"
#include "platform/host/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t heap = size > 0 ? fuzz::kHeapSizes[data[0] % 4] : fuzz::kHeapSizes[0];
    HeapReset(heap);
    CtlReset();
    DoorState = {};
    std::string path = fuzz::WriteScratch("DOOR.CTL", data, size);
    ReadControlSettings(fuzz::KitText(path));
    // A key taken from the input itself, so that odd keys are looked up too.
    String key = MakeText(reinterpret_cast<const char*>(data), size > 40 ? 40 : static_cast<int>(size));
    String value = CtlGetString(key, MakeText("none"));
    if (value.length > kCtlValueMax && !TextEquals(value, "none")) std::abort();
    CtlGetInt(key, 7);
    CtlGetYesNo(key, true);
    if (DoorState.SysopFirst.length > 30 || DoorState.Port.length > 4) std::abort();
    CtlReset();
    return 0;
}
