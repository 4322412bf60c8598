// Throughput of the local ANSI emulator on the headless console: real BBS
// art screens as a caller meets them (bench/art/), and beside them plain
// text and synthetic colour-dense art; libvterm fed the same bytes when it
// is installed. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/console_host.h"
#include "terminal/local_ansi.h"

#ifdef DOORKIT_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kTargetBytes = 4 << 20;
constexpr double kMinSeconds = 0.5;
constexpr std::size_t kPiece = 255;  // the longest string the output path hands over

// A small deterministic generator, so every run measures the same bytes.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t Next(std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

std::string PlainText() {
    static const char* const kWords[] = {"the", "caller", "door", "board", "modem", "sysop", "message",
                                         "file", "area", "download", "chat", "time", "left", "welcome"};
    Lcg rng;
    std::string out;
    while (out.size() < kTargetBytes) {
        std::string line;
        for (;;) {
            const char* w = kWords[rng.Next(14)];
            if (line.size() + std::char_traits<char>::length(w) + 1 > 78) break;
            line += w;
            line += ' ';
        }
        out += line + "\r\n";
    }
    return out;
}

// Screens of 24 rows: a colour change every one to three cells, shade and
// block glyphs, cursor-forward runs, as drawn ANSI art is.
std::string ColourArt() {
    static const char kGlyphs[] = "\xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde\xc4\xcd";
    Lcg rng;
    std::string out;
    while (out.size() < kTargetBytes) {
        out += "\x1b[2J\x1b[H";
        for (int row = 0; row < 24 && out.size() < kTargetBytes; ++row) {
            int column = 0;
            while (column < 79) {
                switch (rng.Next(4)) {
                    case 0: out += "\x1b[0;" + std::to_string(30 + rng.Next(8)) + "m"; break;
                    case 1: out += "\x1b[1;" + std::to_string(30 + rng.Next(8)) + ";" + std::to_string(40 + rng.Next(8)) + "m"; break;
                    case 2: out += "\x1b[" + std::to_string(40 + rng.Next(8)) + "m"; break;
                    default: break;
                }
                if (rng.Next(10) == 0 && column < 70) {
                    int skip = 1 + static_cast<int>(rng.Next(6));
                    out += "\x1b[" + std::to_string(skip) + "C";
                    column += skip;
                }
                int run = 1 + static_cast<int>(rng.Next(3));
                for (int i = 0; i < run && column < 79; ++i, ++column) out += kGlyphs[rng.Next(10)];
            }
            out += "\x1b[0m\r\n";
        }
    }
    return out;
}

constexpr char kCtrlZ = 0x1A;  // ends the picture; a SAUCE record may follow

struct ArtFile {
    std::string name;
    std::string bytes;
};

// The real art screens, in name order, each up to its Ctrl-Z.
std::vector<ArtFile> RealArt() {
    std::vector<ArtFile> art;
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(DOORKIT_BENCH_ART, error)) {
        if (!e.is_regular_file() || e.path().extension() != ".ans") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t end = bytes.find(kCtrlZ);
        if (end != std::string::npos) bytes.resize(end);
        art.push_back({e.path().filename().string(), bytes});
    }
    std::sort(art.begin(), art.end(), [](const ArtFile& a, const ArtFile& b) { return a.name < b.name; });
    return art;
}

void FeedOurs(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        std::size_t n = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
        LocalAnsiWrite(MakeText(bytes.data() + at, static_cast<int>(n)));
    }
}

// Megabytes per second of 'feed' over the bytes, repeated for at least kMinSeconds.
template <typename Feed>
double MegabytesPerSecond(const std::string& bytes, Feed feed) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    double seconds = 0;
    long rounds = 0;
    do {
        feed(bytes);
        ++rounds;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < kMinSeconds);
    return static_cast<double>(bytes.size()) * static_cast<double>(rounds) / seconds / 1e6;
}

#ifdef DOORKIT_HAVE_VTERM
double VtermMegabytesPerSecond(const std::string& bytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);  // one byte, one character, as on the PC
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    double rate = MegabytesPerSecond(bytes, [&](const std::string& b) {
        for (std::size_t at = 0; at < b.size(); at += kPiece) {
            std::size_t n = b.size() - at < kPiece ? b.size() - at : kPiece;
            vterm_input_write(vt, b.data() + at, n);
        }
    });
    vterm_free(vt);
    return rate;
}
#endif

void Report(const char* name, const std::string& bytes) {
    ConsoleModelReset();
    AnsiReset();
    double ours = MegabytesPerSecond(bytes, FeedOurs);
#ifdef DOORKIT_HAVE_VTERM
    double theirs = VtermMegabytesPerSecond(bytes);
    std::printf("%-22s %8.1f MB/s   libvterm %8.1f MB/s   ratio %.2f\n", name, ours, theirs, ours / theirs);
#else
    std::printf("%-22s %8.1f MB/s   (libvterm not built in)\n", name, ours);
#endif
}

}  // namespace

int main() {
    std::string plain = PlainText();
    std::string art = ColourArt();
    std::printf("local ANSI emulator, headless console, %zu-byte strings\n", kPiece);
    std::vector<ArtFile> real = RealArt();
    std::string allReal;
    for (const ArtFile& a : real) {
        Report(a.name.c_str(), a.bytes);
        allReal += a.bytes;
    }
    if (real.empty()) std::printf("(no real art found in %s)\n", DOORKIT_BENCH_ART);
    else Report("real art, all screens", allReal);
    Report("plain text", plain);
    Report("synthetic colour art", art);
    return 0;
}
