// The door's own log: the file DOOR.CTL names as LogFile, shared by nodes.
#pragma once

#include "base/text.h"

// Adds "YYYY-MM-DD HH:MM:SS Node N text" as one line (CR LF) to the log,
// under a lock the other nodes wait for; nothing without a LogFile. False
// when the line could not be written.
bool DoorLog(const String& text);
inline bool DoorLog(const char* text) { return DoorLog(MakeText(text)); }
// Adds each notice of a file the heap could not hold to the log (the
// start-up, once DOOR.CTL has named the log).
void DoorLogMemoryNotices();
