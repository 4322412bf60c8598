// The console's type-ahead, as a PC keeps it: full, it drops keys.
#include "platform/host/key_queue.h"

#include "platform/host/idle.h"

namespace {

constexpr int kKeyQueueSize = 1024;

std::uint8_t gKeys[kKeyQueueSize];
int gKeyHead = 0;  // next to read
int gKeyCount = 0;

}  // namespace

void ConsoleKeyPush(std::uint8_t key) {
    if (gKeyCount == kKeyQueueSize) return;  // a full type-ahead drops keys, as a PC beeps and drops
    gKeys[(gKeyHead + gKeyCount) % kKeyQueueSize] = key;
    ++gKeyCount;
    HostNoteActivity();
}

void ConsoleKeyPushExtended(std::uint8_t scanCode) {
    if (gKeyCount > kKeyQueueSize - 2) return;  // the pair goes in whole or not at all
    ConsoleKeyPush(0);
    ConsoleKeyPush(scanCode);
}

void ConsoleKeyPushDecoded(const std::uint8_t* keys, int count) {
    for (int i = 0; i < count; ++i) {
        if (keys[i] == 0 && i + 1 < count) ConsoleKeyPushExtended(keys[++i]);
        else ConsoleKeyPush(keys[i]);
    }
}

int ConsoleKeyCount() { return gKeyCount; }

std::uint8_t ConsoleKeyTake() {
    std::uint8_t key = gKeys[gKeyHead];
    gKeyHead = (gKeyHead + 1) % kKeyQueueSize;
    --gKeyCount;
    HostNoteActivity();
    return key;
}

void ConsoleKeyQueueClear() {
    gKeyHead = 0;
    gKeyCount = 0;
}
