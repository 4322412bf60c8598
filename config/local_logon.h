// The local logon: with no caller and no name, the sysop logs on by name.
#pragma once

// Draws the logon box, asks for the name on the local keyboard and logs the
// answer (or the sysop, for an empty answer) on.
void LocalLogon();
