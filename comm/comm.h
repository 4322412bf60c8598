// The only way the door reaches the serial line: a handful of operations on
// the port ComPort, routed to the kit's UART driver or, with UseFossil on,
// to the FOSSIL binding. Callers skip it entirely in local mode.
#pragma once

#include <cstdint>

#include "base/text.h"

// The UART driver's buffers, fixed.
constexpr std::uint16_t CommInBufferSize = 256;
constexpr std::uint16_t CommOutBufferSize = 32;
// 8 data bits, no parity, 1 stop bit, as the FOSSIL binding's line bits.
constexpr std::uint8_t kCommFossilLineBits = 0x03;

// Start-up: ComPort 0, LocalMode and UseFossil off.
void CommStartup();
void CommOpen();
void CommSetBaud(std::int32_t speed);
void CommSend(const String& text);
// Waits for a character; callers ask CommCharReady first.
std::uint8_t CommReadChar();
// 0 also for a port found deaf (said once, on the local screen and to
// whoever started the door) and while an eject waits to be taken.
std::uint8_t CommCarrier();
// Answers once whether the sysop's F10 ended a wait for a line that held
// the door's output; the carrier-lost exit then ends the door as the eject.
bool CommTakeEject();
std::uint8_t CommCharReady();
void CommPurgeOutput();
void CommDrain();
