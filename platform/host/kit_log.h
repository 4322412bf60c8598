// The kit's own warnings (bad settings, a line that cannot be opened) and
// notes (the line a drop file chose). A warning goes to stderr while stderr
// is the sysop's and the screen is not open yet; otherwise, and for every
// note, it is one line in the log file (DOORKIT_LOG, default doorkit.log in
// the door's folder) with date, time and node, so that a caller on standard
// input and output never sees it.
#pragma once

// The log's name when DOORKIT_LOG names none, in the door's folder.
constexpr const char* kKitLogDefault = "doorkit.log";

// Chooses where warnings go: the log when a port's caller is on stdio
// (DOORKIT_COMn=stdio) or stderr is a socket. First thing at platform start.
void KitLogStart();
// From now on warnings go to the log: the screen opened.
void KitLogToFile();
// A caller took standard input and output, and stderr with them: warnings
// go to the log, and nothing more is said on stderr.
void KitLogCallerOnStdio();
// A warning, printf-style, without the program's prefix or a line end.
[[gnu::format(printf, 1, 2)]] void KitWarn(const char* format, ...);
// A note for the log only.
[[gnu::format(printf, 1, 2)]] void KitNote(const char* format, ...);
// The door's node; log lines written before it was known are held and
// written now.
void KitLogNode(int node);
// Writes the held lines, with the node as known. Async-signal-safe.
void KitLogFlush();
// The log is only ever a regular file reached without a symbolic link, and
// opened so that nothing can make the door wait; why it cannot be written
// is said once on stderr (at once before the screen opens, else here, once
// the terminal is put back), never while stderr is a caller's.
// Async-signal-safe.
void KitLogSayTrouble();
