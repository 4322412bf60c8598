#include "door/output.h"

#include "door/door_state.h"
#include "platform/console.h"
#include "platform/multitasker.h"
#include "terminal/local_ansi.h"

void OutputString(const String& text) {
    // The local screen is written before the caller is sent the same bytes.
    if (DoorState.GraphicsMode == kAnsiGraphics) {
        LocalAnsiWrite(text);
    } else {
        ConsoleWrite(text);
    }
    GiveUpTimeSlice();
}
