// The end of every door run: the carrier-lost exit, which the output path
// itself takes, and the one way out that every exit of a running door takes.
#pragma once

// The carrier-lost exit: a message on the local console only, the stores freed.
[[noreturn]] void CarrierLost();
// The one way out every exit of a running door takes.
[[noreturn]] void DoorEnd();
