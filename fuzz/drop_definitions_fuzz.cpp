// The definitions reader on any bytes: load, lookups, free; the free must
// give the heap back whole.
#include <cstdlib>

#include "config/drop_definitions.h"
#include "fuzz_files.h"
#include "platform/host/heap.h"
#include "platform/memory.h"

namespace {

constexpr const char* kSections[] = {"DOORSYS", "DORINFO", "DOOR32", "SFDOORS", ""};
constexpr const char* kKeys[] = {"DosName", "FirstName", "LastName", "CityState", "BaudRate", "AccessLevel",
                                 "Ansi", "MinutesLeft", "LockedBaud", "ComPort", "Node"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the heap size and still counts as file content: 6 gives 6 % 4 = 2, the
    // third size.
    std::size_t heap = size > 0 ? fuzz::kHeapSizes[data[0] % 4] : fuzz::kHeapSizes[0];
    HeapReset(heap);
    DefReset();
    // Taken after the reset and before the load, so it is the figure the free must return to.
    std::size_t before = HeapMaxAvail();
    std::string path = fuzz::WriteScratch("DROP.INI", data, size);
    std::uint8_t result = DefLoad(fuzz::KitText(path));
    // A small heap may cut the load short; the lookups and the free below still run then.
    if (result != kDefLoaded && result != kDefMemoryShort) std::abort();
    for (const char* s : kSections)
        for (const char* k : kKeys) {
            DefGetString(MakeText(s), MakeText(k), MakeText("DOOR.SYS"));
            DefGetInt(MakeText(s), MakeText(k), 0);
        }
    // Uses at most 32 bytes of the input: 100 bytes give a 32-character key, 5 bytes give all 5.
    String key = MakeText(reinterpret_cast<const char*>(data), size > 32 ? 32 : static_cast<int>(size));
    DefGetString(key, key, key);
    DefFree();
    if (HeapMaxAvail() != before) std::abort();
    return 0;
}
