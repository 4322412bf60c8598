// ansi-render: feeds a file through the local ANSI emulator on the headless
// console and prints the 80x25 screen it leaves, for door authors and sysops
// checking their ANSI screens.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host/console_host.h"
#include "platform/host/cp437.h"
#include "terminal/local_ansi.h"

namespace {

constexpr const char* kUsage = "usage: ansi-render [--attributes] [--chunk N] [--show] FILE  (N from 1 to 255)";
constexpr char kCtrlZ = 0x1A;  // ends the picture; a SAUCE record may follow

struct Options {
    bool attributes = false;
    bool show = false;
    int chunk = kTextMax;
    const char* file = nullptr;
};

[[noreturn]] void BadUsage() {
    std::fprintf(stderr, "%s\n", kUsage);
    std::exit(2);
}

// The options, or the usage line and exit code 2.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--attributes") {
            o.attributes = true;
        } else if (arg == "--show") {
            o.show = true;
        } else if (arg == "--chunk") {
            if (++i >= argc) BadUsage();
            char* end = nullptr;
            long n = std::strtol(argv[i], &end, 10);
            if (end == argv[i] || *end != '\0' || n < 1 || n > kTextMax) BadUsage();
            o.chunk = static_cast<int>(n);
        } else if (!arg.empty() && arg[0] == '-') {
            BadUsage();
        } else if (o.file == nullptr) {
            o.file = argv[i];
        } else {
            BadUsage();
        }
    }
    if (o.file == nullptr) BadUsage();
    return o;
}

// The screen as text: glyph lines, optionally attribute lines, the cursor.
std::string Dump(bool attributes) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) out += Cp437ToUtf8(gConsole.chars[r][c]);
        out += '\n';
    }
    if (attributes) {
        char hex[3];
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenColumns; ++c) {
                std::snprintf(hex, sizeof hex, "%02X", gConsole.attrs[r][c]);
                out += hex;
            }
            out += '\n';
        }
    }
    out += "cursor " + std::to_string(gConsole.column) + " " + std::to_string(gConsole.row) + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = ParseOptions(argc, argv);
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ansi-render: cannot open %s\n", o.file);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == kCtrlZ) {
            bytes.resize(i);
            break;
        }

    bool onTerminal = o.show && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    setenv("DOORKIT_CONSOLE", onTerminal ? "terminal" : "headless", 1);
    ConsoleHostStart();
    AnsiReset();
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(o.chunk)) {
        std::size_t n = bytes.size() - at < static_cast<std::size_t>(o.chunk) ? bytes.size() - at : o.chunk;
        LocalAnsiWrite(MakeText(bytes.data() + at, static_cast<int>(n)));
    }

    if (ConsoleHostIsTerminal()) {
        // Shown on the terminal until a key is pressed; nothing is printed.
        ConsoleHostFlush();
        ConsoleReadKey();
        ConsoleHostRestore();
        return 0;
    }
    std::string out = Dump(o.attributes);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
