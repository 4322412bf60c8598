// A terminal device as a COM port's line: a serial port with its modem
// lines, or a pty, which has none and counts as carrier while its other
// side is open.
#pragma once

#include "platform/host/endpoint.h"

// Makes the open terminal 'fd' the endpoint's line, in raw mode, its
// settings put back at the end; 'inherited' when the BBS handed it over
// (a hang-up signal then drops the carrier). 'name' is for the message when
// it cannot be used. The endpoint owns 'fd' from here on.
bool DeviceAttach(Endpoint& e, int fd, bool inherited, const char* name);
