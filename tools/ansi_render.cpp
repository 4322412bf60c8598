// ansi-render: feeds a file through the local ANSI emulator on the headless
// console and prints the 80x25 screen it leaves, for door authors and sysops
// checking their ANSI screens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/host/console_host.h"
#include "platform/host/cp437.h"
#include "terminal/local_ansi.h"

namespace {

constexpr const char* kUsage = "usage: ansi-render [--attributes] [--chunk N] [--show] FILE  (N from 1 to 255)";
constexpr char kCtrlZ = 0x1A;  // ends the picture; a SAUCE record may follow
constexpr std::size_t kReadBytes = 64 * 1024;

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
    // Only a regular file: a directory or a device such as /dev/zero is no
    // picture, and a FIFO without a writer would block the open.
    int fd = open(o.file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "ansi-render: cannot open %s as a file\n", o.file);
        return 1;
    }

    bool onTerminal = o.show && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    setenv("DOORKIT_CONSOLE", onTerminal ? "terminal" : "headless", 1);
    ConsoleHostStart();
    AnsiReset();
    // Read as a stream and handed on in pieces of the chunk size, so that a
    // file of any length takes no more memory than one read.
    char block[kReadBytes];
    char piece[kTextMax];
    int pending = 0;
    bool ended = false;
    while (!ended) {
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (block[i] == kCtrlZ) {
                ended = true;
                break;
            }
            piece[pending++] = block[i];
            if (pending == o.chunk) {
                LocalAnsiWrite(MakeText(piece, pending));
                pending = 0;
            }
        }
    }
    if (pending > 0) LocalAnsiWrite(MakeText(piece, pending));
    close(fd);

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
