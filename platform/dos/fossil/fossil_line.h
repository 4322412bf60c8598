// What FOSSIL.COM's start-up tells its line.
#pragma once

#include <cstdint>

// Each way, per port.
constexpr std::uint16_t kFossilDosBufferSize = 2048;

// Every port unserved, the UART driver's tables reset.
void FossilDosStart();
// The driver serves COM 'port' (1 to 4) too, on the UART at 'base' and
// IRQ line 'irq'.
void FossilDosServe(int port, std::uint16_t base, std::uint8_t irq);
// True while a program has one of the served ports activated.
bool FossilDosActive();
// The IRQ vectors of the ports in use still lead to the driver.
bool FossilDosLinesOwn();
// Every served port given back as found (the driver leaves).
void FossilDosRelease();
