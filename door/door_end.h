// The end of every door run: the carrier-lost exit, which the output path
// itself takes, and the one way out that every exit of a running door takes.
#pragma once

#include <cstdint>

// Why the door ends, as its end procedure may ask.
enum DoorEndReasons : std::uint8_t {
    kEndNormal,       // the door's own DoorEnd
    kEndCarrierLost,  // the caller hung up, or the local keys ended for good
    kEndIdle,         // the idle limit
    kEndTimeUp,       // the caller's time is used up
    kEndEjected,      // the sysop's eject key
    kEndSignal,       // the program was told to end (Linux: SIGTERM and the like)
};

// What the sysop's eject shows.
constexpr const char* kEjectWords = "The SYSOP has terminated this Door!";

// The carrier-lost exit, or the sysop's eject when F10 ended a wait for a
// line that held the door's output: a message on the local console only, the stores freed.
[[noreturn]] void CarrierLost();
// The one way out every exit of a running door takes.
[[noreturn]] void DoorEnd();
// DoorEnd for 'reason'.
[[noreturn]] void DoorEndFor(std::uint8_t reason);

// The door's own end procedure (nullptr for none): run once on every way
// out of a running door, before the caller's port is given back, so that
// it can still write its files and say its last words.
void DoorSetEndProc(void (*proc)());
std::uint8_t DoorEndReason();
