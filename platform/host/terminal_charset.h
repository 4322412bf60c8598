// The character set a caller's terminal speaks, by the type it names.
#pragma once

// True for the VT family (xterm, linux, screen, tmux, vt100, rxvt and their
// kin), which speak UTF-8 today; false for BBS terminals (ansi, ansi-bbs,
// syncterm, pcansi ...), which speak the PC's, and for any type not known.
// Case does not matter.
bool TerminalSpeaksUtf8(const char* type);
