// The text-file reader on arbitrary bytes: never crashes, every line is at
// most 255 characters and holds no line end, and reading always ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "doorkit-text-file-fuzz-" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    TextFile file;
    if (!TextFileOpen(file, MakeText(path.c_str()))) std::abort();
    std::size_t lines = 0;
    while (!TextFileEnd(file)) {
        String line = TextFileReadLine(file);
        for (int i = 0; i < line.length; ++i)
            if (line.chars[i] == '\r' || line.chars[i] == '\n' || line.chars[i] == 0x1A) std::abort();
        if (++lines > size) std::abort();  // each line consumes at least one byte
    }
    TextFileClose(file);
    std::remove(path.c_str());
    return 0;
}
