// The command line on any arguments (the input split at NUL bytes): every
// field keeps its width, the last switch of a kind wins, and the defaults
// fill what no switch named.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/helpers.h"
#include "config/command_line.h"
#include "door/door_state.h"
#include "platform/board/program.h"

namespace {

// More arguments than this say nothing new.
constexpr std::size_t kArgsMax = 64;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text behind the letter of the last argument with 'letter', cut to the
// field's width; nullptr when no argument has it.
const std::string* LastValue(const std::vector<std::string>& args, char letter, std::string* out, std::size_t width) {
    bool found = false;
    for (const std::string& a : args)
        if (a.size() >= 2 && Upper(a[1]) == letter) {
            *out = a.substr(2, width);
            found = true;
        }
    return found ? out : nullptr;
}

template <int N>
std::string Str(const Text<N>& t) { return std::string(t.chars, t.length); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"door"};
    std::string current;
    for (std::size_t i = 0; i <= size && args.size() <= kArgsMax; ++i) {
        if (i == size || data[i] == 0) {
            // The help switch ends the program; everything else is parsed.
            if (!(current.size() >= 2 && current[1] == '?')) args.push_back(current.substr(0, kTextMax));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramSetArgs(static_cast<int>(args.size()), argv.data());

    DoorState = {};
    CommandLineReset();
    ParseCommandLine();

    std::vector<std::string> given(args.begin() + 1, args.end());
    std::string value;
    if (const std::string* k = LastValue(given, 'K', &value, 13)) {
        if (!k->empty() && Str(DoorState.ControlFile) != *k) std::abort();
    }
    if (DoorState.ControlFile.length == 0) std::abort();  // DOOR.CTL when none was named
    if (const std::string* p = LastValue(given, 'P', &value, 60)) {
        if (Str(DoorState.DropFile) != *p) std::abort();
    } else if (DoorState.DropFile.length != 0) {
        std::abort();
    }
    if (const std::string* d = LastValue(given, 'D', &value, 13)) {
        if (Str(DoorState.BBSType) != *d) std::abort();
    }
    if (const std::string* n = LastValue(given, 'N', &value, kTextMax)) {
        std::uint16_t node = KeepLowBits<std::uint16_t>(TextToInt(n->c_str(), static_cast<int>(n->size())));
        if (!CommandLine.NodeGiven || DoorState.Node != (node == 0 ? 1 : node)) std::abort();
    } else if (CommandLine.NodeGiven || DoorState.Node != 1) {
        std::abort();
    }
    bool forced = LastValue(given, 'A', &value, 1) || LastValue(given, 'R', &value, 1) || LastValue(given, 'M', &value, 1);
    if (forced != (CommandLine.ForcedGraphics != 0)) std::abort();
    if (DoorState.LocalMode != (LastValue(given, 'L', &value, 1) != nullptr)) std::abort();
    if (DoorState.Fossil != (LastValue(given, 'F', &value, 1) != nullptr)) std::abort();
    ProgramSetArgs(0, nullptr);
    return 0;
}
