// Start-up with a very large DROP.INI: 12 MB of definitions read into heaps
// of 640 KiB, 4 MiB and 16 MiB, then looked up and freed. Each block should
// cost the same however many the store already holds, so the time follows
// the number of definitions kept, not its square.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/drop_definitions.h"
#include "platform/host/heap.h"
#include "platform/memory.h"

namespace {

constexpr std::size_t kFileBytes = 12u * 1000 * 1000;
constexpr std::size_t kHeaps[] = {640u * 1024, 4u * 1024 * 1024, 16u * 1024 * 1024};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "doorkit-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    std::string path = pattern + "/DROP.INI";
    std::size_t lines = 0;
    {
        std::ofstream out(path, std::ios::binary);
        out << "[DOORSYS]\r\nDosName=DOOR.SYS\r\n[PADDING]\r\n";
        std::size_t written = 0;
        while (written < kFileBytes) {
            std::string line = "Key" + std::to_string(lines) + "=Value " + std::to_string(lines) + "\r\n";
            out << line;
            written += line.size();
            ++lines;
        }
    }
    std::printf("DROP.INI of %zu MB, %zu definitions\n", kFileBytes / 1000000, lines);
    for (std::size_t heap : kHeaps) {
        HeapReset(heap);
        DefReset();
        std::size_t before = HeapMaxAvail();
        auto start = std::chrono::steady_clock::now();
        std::uint8_t result = DefLoad(MakeText(path.c_str()));
        auto loaded = std::chrono::steady_clock::now();
        String name = DefGetString(MakeText("DOORSYS"), MakeText("DosName"), MakeText("none"));
        std::size_t used = before - HeapMaxAvail();
        DefFree();
        auto freed = std::chrono::steady_clock::now();
        std::printf("heap %6zu KiB: load %.3f s (%s, %zu KiB held, DosName %.*s), free %.3f s\n", heap / 1024,
                    Seconds(loaded - start), result == kDefLoaded ? "whole" : "memory short", used / 1024, name.length,
                    name.chars, Seconds(freed - loaded));
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
