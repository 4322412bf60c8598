// The door's side of a resident FOSSIL driver: each operation is one or two
// interrupt 14h calls, with no state, buffering or background work here.
#pragma once

#include <cstdint>

#include "base/text.h"

// The presence test's port and the signature a resident driver answers.
constexpr std::uint16_t kFossilAnyPort = 0x00FF;
constexpr std::uint16_t kFossilSignature = 0x1954;

// Speed code for bits 7 to 5 of function 00h's AL.
std::uint8_t FossilSpeedCode(std::int32_t speed);

// Sets speed and line bits; 1 when the modem status reports any of CTS, DSR,
// RI or DCD.
std::uint8_t FossilInit(std::uint16_t port, std::int32_t speed, std::uint8_t lineBits);
std::uint8_t FossilCharReady(std::uint16_t port);
// Waits for a character and answers it.
std::uint8_t FossilRead(std::uint16_t port);
std::uint8_t FossilCarrier(std::uint16_t port);
// 1 when a resident driver answers the presence test.
std::uint8_t FossilDetect();
void FossilActivate(std::uint16_t port);
void FossilPurgeOutput(std::uint16_t port);
void FossilPurgeInput(std::uint16_t port);
// Hands the text to the driver when one is resident, offering again what
// its transmit buffer could not take yet while the carrier holds, until
// the sysop presses F10 or a driver with room takes nothing for 30 s.
void FossilWriteBlock(std::uint16_t port, const String& text);
// F10 ended a wait of FossilWriteBlock: later blocks are dropped at once.
bool FossilEjectPressed();
