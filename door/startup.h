// The start-up sequence, the door set-up and every way the door ends.
#pragma once

// Every module's start-up, then the door set-up, in the fixed order; the
// platform has been started before.
void DoorStartSequence();
// Prepares the door run; returns only when the door may run.
void DoorStartup();

// The carrier-lost exit: a message on the local console only.
[[noreturn]] void CarrierLost();
// The one way out every exit takes: exit code 0.
[[noreturn]] void DoorEnd();
