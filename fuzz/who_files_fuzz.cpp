// Who is in the door and the inboxes on any bytes: the input, split at its
// first 0x00, becomes WHOSIN.DAT and this node's MSG1.DAT; the node enters,
// lists, sends, looks for messages until its inbox is empty and leaves.
// Nothing may crash, every entry and message stays within its fields, and
// the inbox empties.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "door/door_state.h"
#include "door/who_online.h"
#include "fuzz_files.h"

namespace {

bool Prepared() { return chdir(fuzz::ScratchDir().c_str()) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::AbsolutePathArguments(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Prepared();
    if (!ready) return 0;
    const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
    std::size_t split = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
    fuzz::WriteScratch("WHOSIN.DAT", data, split);
    std::size_t rest = split < size ? split + 1 : size;
    fuzz::WriteScratch("MSG1.DAT", data + rest, size - rest);
    WhoReset();
    DoorState.Node = 1;
    TextAssign(DoorState.UserFirstName, "Fuzz");
    TextAssign(DoorState.UserLastName, "Caller");
    WhoEnter(MakeText("fuzzing"));
    WhoEntry entries[kWhoSlots];
    int count = WhoList(entries, kWhoSlots);
    if (count < 0 || count > kWhoSlots) __builtin_trap();
    for (int i = 0; i < count; ++i)
        if (entries[i].name.length > kWhoNameMax || entries[i].activity.length > kWhoActivityMax) __builtin_trap();
    WhoSend(0, MakeText("to all"));
    WhoMessage m;
    // Each look takes a line (or a part of one too long to be a message) off
    // the inbox, a message or not, so the inbox empties within its bytes.
    std::error_code ignored;
    for (std::size_t look = 0; look <= size; ++look) {
        if (WhoReceive(m) && (m.text.length > 200 || m.name.length > kWhoNameMax)) __builtin_trap();
        if (std::filesystem::file_size("MSG1.DAT", ignored) == 0) break;
    }
    if (std::filesystem::file_size("MSG1.DAT", ignored) != 0) __builtin_trap();
    WhoLeave();
    return 0;
}
