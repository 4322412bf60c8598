// LINGER: waits until COM1's transmitter has sent its last byte, then half a
// second more: DOSBox holds outgoing serial bytes back briefly, and ending it
// at once could lose the door's last words to its caller.
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/serial_chips.h"

namespace {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr int kLingerMs = 500;
constexpr int kStepMs = 10;
constexpr int kDrainStepsAtMost = 300;

}  // namespace

int main(int, char**) {
    for (int i = 0; i < kDrainStepsAtMost && (PortIn(kCom1 + kUartLsr) & kLsrTemt) == 0; ++i) Pause(kStepMs);
    Pause(kLingerMs);
    return 0;
}
