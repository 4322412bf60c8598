// What shows the sysop's console: the terminal, or nothing (headless), and
// when it is chosen. At program start the choice is held until the door's
// line is known, so that a caller whom a drop file puts on standard input
// and output receives no byte of the sysop's terminal, not even its opening,
// and no word about it on stderr.
#pragma once

struct ConsoleModel;

// Chooses the backend for 'model' as DOORKIT_CONSOLE and the descriptors
// say, now or, with 'held', at ConsoleBackendOpenHeld.
void ConsoleBackendStart(const ConsoleModel* model, bool held);
// A held backend opens, once (the door's line is known, or the console is
// needed now: a drawing, a key, a wait, the end); answers whether it did.
bool ConsoleBackendOpenHeld();
// The caller took standard input and output: no backend uses them, and a
// held one never opens.
void ConsoleBackendLeaveStdio();
bool ConsoleBackendIsTerminal();
// The terminal given up; the console goes on headless.
void ConsoleBackendClose();
// Once, at the end: whether the last screen goes to stdout as text (a
// sysop at a terminal whose stdout is a pipe or a file).
bool ConsoleBackendTakeScreenAsText();
