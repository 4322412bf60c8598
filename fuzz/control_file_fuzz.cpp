// The control-file reader on any bytes: load, every lookup, reset. The
// store must hold each key's last line, and take exactly one heap block per
// line that defines something.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "config/control_file.h"
#include "door/door_state.h"
#include "fuzz_files.h"
#include "platform/host/console_host.h"
#include "platform/host/heap.h"
#include "platform/memory.h"

namespace {

constexpr std::size_t kLineMax = 255;
constexpr std::size_t kParagraph = 16;
// One entry's block in the heap: its header paragraph and the record.
constexpr std::size_t kEntryBlock = kParagraph + (sizeof(CtlEntry) + kParagraph - 1) / kParagraph * kParagraph;

struct ModelEntry {
    std::string key;
    std::string value;
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The file's lines as the text reader gives them.
std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < size && data[i] != 0x1A) {
        std::string line;
        while (i < size && data[i] != '\r' && data[i] != '\n' && data[i] != 0x1A) {
            if (line.size() < kLineMax) line += static_cast<char>(data[i]);
            ++i;
        }
        if (i < size && data[i] == '\r') {
            ++i;
            if (i < size && data[i] == '\n') ++i;
        } else if (i < size && data[i] == '\n') {
            ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<ModelEntry> Model(const std::uint8_t* data, std::size_t size) {
    std::vector<ModelEntry> entries;
    for (const std::string& line : Lines(data, size)) {
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '%') continue;
        std::size_t end = line.find_first_of("\t ,");
        if (end == std::string::npos) end = line.size();
        std::size_t value = end;
        while (value < line.size() && line[value] == ' ') ++value;
        entries.push_back({Upper(line.substr(0, end).substr(0, kCtlKeyMax)), line.substr(value, kCtlValueMax)});
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t heap = size > 0 ? fuzz::kHeapSizes[data[0] % 4] : fuzz::kHeapSizes[0];
    HeapReset(heap);
    // The door's console is up before DOOR.CTL is read: a file the heap cannot
    // hold is said on it.
    ConsoleModelReset();
    CtlReset();
    DoorState = {};
    std::size_t before = HeapMaxAvail();
    std::string path = fuzz::WriteScratch("DOOR.CTL", data, size);
    ReadControlSettings(fuzz::KitText(path));
    // A key taken from the input itself, so that odd keys are looked up too.
    String key = MakeText(reinterpret_cast<const char*>(data), size > 40 ? 40 : static_cast<int>(size));
    String value = CtlGetString(key, MakeText("none"));
    if (value.length > kCtlValueMax && !TextEquals(value, "none")) std::abort();
    CtlGetInt(key, 7);
    CtlGetYesNo(key, true);
    if (DoorState.SysopFirst.length > 30 || DoorState.Port.length > 4) std::abort();

    std::vector<ModelEntry> model = Model(data, size);
    if (model.size() * kEntryBlock <= before) {
        // Everything fit: one block per entry, and the newest line per key wins.
        if (HeapMaxAvail() != before - model.size() * kEntryBlock) std::abort();
        std::map<std::string, std::string> last;
        for (const ModelEntry& e : model) last[e.key] = e.value;
        for (const auto& [k, wanted] : last) {
            String got = CtlGetString(MakeText(k.data(), static_cast<int>(k.size())), MakeText("\x01"));
            if (std::string(got.chars, got.length) != wanted) std::abort();
        }
    }
    CtlReset();
    return 0;
}
