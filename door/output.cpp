#include "door/output.h"

#include "comm/comm.h"
#include "door/door_end.h"
#include "door/door_state.h"
#include "door/output_path.h"
#include "platform/console.h"
#include "platform/multitasker.h"
#include "platform/program.h"
#include "terminal/local_ansi.h"

void OutputString(const String& text) {
    if (ProgramEndRequested()) DoorEndFor(kEndSignal);
    if (!DoorState.LocalMode && CommCarrier() == 0) CarrierLost();
    // The local screen is written before the caller is sent the same bytes.
    if (DoorState.GraphicsMode == kAnsiGraphics) {
        LocalAnsiWrite(text);
    } else {
        ConsoleWrite(text);
    }
    if (!DoorState.LocalMode) CommSend(text);
    // A pen change or an empty write draws nothing, yet the door is busy:
    // the release gives up its slice and never waits for the clock.
    MultitaskerNoteWork();
    GiveUpTimeSlice();
}

void Print(const String& text) { OutputString(text); }
