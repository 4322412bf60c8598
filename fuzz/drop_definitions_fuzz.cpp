// The definitions reader on any bytes: load (all sections, or one kept and
// the others read past), lookups, free; a section not kept is never found,
// and the free must give the heap back whole.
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
    std::size_t heap = size > 0 ? fuzz::kHeapSizes[data[0] % 4] : fuzz::kHeapSizes[0];
    HeapReset(heap);
    DefReset();
    std::size_t before = HeapMaxAvail();
    std::string path = fuzz::WriteScratch("DROP.INI", data, size);
    const char* keep = size > 1 ? kSections[data[1] % 5] : "";
    std::uint8_t result = DefLoad(fuzz::KitText(path), MakeText(keep));
    if (result != kDefLoaded && result != kDefMemoryShort) std::abort();
    if (keep[0] != '\0')
        for (const char* s : kSections)
            for (const char* k : kKeys)
                if (!TextEquals(MakeText(s), keep) && !TextEquals(DefGetString(MakeText(s), MakeText(k), MakeText("\x01")), "\x01"))
                    std::abort();
    for (const char* s : kSections)
        for (const char* k : kKeys) {
            DefGetString(MakeText(s), MakeText(k), MakeText("DOOR.SYS"));
            DefGetInt(MakeText(s), MakeText(k), 0);
        }
    String key = MakeText(reinterpret_cast<const char*>(data), size > 32 ? 32 : static_cast<int>(size));
    DefGetString(key, key, key);
    DefFree();
    if (HeapMaxAvail() != before) std::abort();
    return 0;
}
