// What the line check knows of the board's settings, handed over at
// program start: which COM ports the sysop named an endpoint for.
#pragma once

// COM 'port' (1 to 4) was named (DOORKIT_COMn set) or not; none is until
// the board says so.
void LineCheckSetNamed(int port, bool named);
