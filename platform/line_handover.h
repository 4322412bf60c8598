// The caller's line as the BBS named it in the drop file, handed to the
// platform before the door opens its port.
#pragma once

#include <cstdint>

// 'node' is the door's node; 'port' the COM port the door opens (0 when it
// runs local); 'commType' 0 local, 1 serial, 2 telnet, -1 when the drop file
// names none; 'handle' an inherited descriptor, -1 for standard input and
// output, below -1 when the drop file names none. A platform whose own
// settings already name the port's line keeps them.
void PlatformTakeLine(std::uint16_t node, int port, int commType, std::int32_t handle);
