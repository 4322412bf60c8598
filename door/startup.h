// The start-up sequence and the door set-up.
#pragma once

// Every module's start-up, then the door set-up, in the fixed order; the
// platform has been started before.
void DoorStartSequence();
