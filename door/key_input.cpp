#include "door/key_input.h"

#include <limits>

#include "comm/comm.h"
#include "comm/line_wait.h"
#include "door/door_clock.h"
#include "door/door_hooks.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "door/line_chat.h"
#include "door/split_chat.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/multitasker.h"
#include "platform/program.h"

namespace {

// Whole door-clock minutes a wait may lose before the idle limit.
constexpr std::int32_t kIdleMinutes = 3;
// The door's own idle limit in seconds, 0 for none; below 0 the kit's.
std::int32_t gIdleSeconds = -1;

// Minutes F7 gives and F8 takes.
constexpr std::int32_t kTimeStepMinutes = 5;

// The adjustment stops at the ends of its field: a held F7 must not wrap
// round to a negative time and end the door.
void AdjustTime(std::int32_t minutes) {
    constexpr std::int32_t kLowest = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHighest = std::numeric_limits<std::int16_t>::max();
    std::int32_t adjusted = DoorState.TimeAdjust + minutes;
    adjusted = adjusted < kLowest ? kLowest : adjusted > kHighest ? kHighest : adjusted;
    DoorState.TimeAdjust = static_cast<std::int16_t>(adjusted);
}

void SysopKey(std::uint8_t scan) {
    switch (scan) {
        case kF1:
            DoorState.StatusMode = DoorState.StatusMode + 1 > 1 ? 0 : DoorState.StatusMode + 1;
            break;
        case kF2:
            LineChat();
            break;
        case kF3:
            SplitChat();
            break;
        case kF7:
            AdjustTime(kTimeStepMinutes);
            break;
        case kF8:
            AdjustTime(-kTimeStepMinutes);
            break;
        case kF10:
            SysopEject();
        default:
            break;
    }
}

// Whether the wait that started at 'startMinutes' left and 'startSeconds'
// into the door has been idle too long.
// Gives up a time slice, as every look of the wait does.
bool IdleTooLong(std::int32_t startMinutes, std::int32_t startSeconds) {
    std::int32_t minutes = MinutesRemaining();
    if (DoorState.ChatActive) return false;
    if (gIdleSeconds < 0) return startMinutes - minutes > kIdleMinutes;
    if (gIdleSeconds == 0) return false;
    return DoorSecondsElapsed() - startSeconds >= gIdleSeconds;
}

}  // namespace

void DoorSetIdleLimit(std::int32_t seconds) { gIdleSeconds = seconds < 0 ? -1 : seconds; }

bool KeyWaiting() {
    if (ProgramEndRequested()) DoorEndFor(kEndSignal);
    bool result = false;
    if (!DoorState.LocalMode) {
        if (CommCarrier() == 0) CarrierLost();
        if (CommCharReady() == 1) {
            result = true;
            DoorState.RemoteKey = true;
        }
    }
    // A local key wins; the caller's stays in the receive buffer.
    if (LineKeyWaiting()) {
        result = true;
        DoorState.RemoteKey = false;
    } else if (DoorState.LocalMode && ConsoleKeysEnded()) {
        // No caller and no local keys can ever come: as good as a hang-up.
        CarrierLost();
    }
    return result;
}

std::uint8_t GetKey() {
    std::uint8_t key = 0;
    while (key == 0) {
        std::int32_t t0 = MinutesRemaining();
        std::int32_t s0 = DoorSecondsElapsed();
        bool idle = false;
        for (;;) {
            // The caller's time runs out while nobody types too.
            UpdateStatusLineWhenDue();
            if (KeyWaiting()) break;
            if (WhoAtKeyWait) WhoAtKeyWait();
            if ((idle = IdleTooLong(t0, s0))) break;
        }
        if (idle) IdleTimeout();

        if (DoorState.RemoteKey) {
            // A caller's 0 is dropped and the wait starts over.
            key = CommReadChar();
            continue;
        }
        key = LineReadKey();
        if (key == 0) {
            std::uint8_t scan = LineKeyWaiting() ? LineReadKey() : 0;
            SysopKey(scan);
            UpdateStatusLine();
        }
    }
    GiveUpTimeSlice();
    return key;
}
