// On DOS the port is the line: the BBS left the caller on the UART itself.
#include "platform/line_handover.h"

void PlatformTakeLine(std::uint16_t, int, int, std::int32_t) {}
