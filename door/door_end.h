// The end of every door run: the carrier-lost exit, which the output path
// itself takes, and the one way out that every exit of a running door takes.
#pragma once

// What the sysop's eject shows.
constexpr const char* kEjectWords = "The SYSOP has terminated this Door!";

// The carrier-lost exit, or the sysop's eject when F10 ended a wait for a
// line that held the door's output: a message on the local console only, the stores freed.
[[noreturn]] void CarrierLost();
// The one way out every exit of a running door takes.
[[noreturn]] void DoorEnd();
