// The start-up sequence and the door set-up.
#pragma once

// Every module's start-up, then the door set-up, in the fixed order; the
// platform has been started before.
void DoorStartSequence();
// The door's own name, for the help screen and the status line; before
// the start-up (which takes "Sample Door" when none was set).
void DoorSetName(const char* name);
