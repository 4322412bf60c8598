// What FOSSIL.COM's start-up tells its line.
#pragma once

#include <cstdint>

// Each way, per port.
constexpr std::uint16_t kFossilDosBufferSize = 2048;

// The driver serves COM 'port' (1 to 4) alone from now on.
void FossilDosServe(int port);
