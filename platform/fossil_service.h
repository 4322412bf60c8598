// What a resident FOSSIL driver answers on interrupt 14h, for every driver
// the kit has: the emulated PC's on Linux and FOSSIL.COM on DOS. The
// dispatch and the buffer rules live here once; each driver supplies only
// its line, the FossilLine procedures below, linked in beside this file.
#pragma once

#include <cstdint>

#include "platform/fossil.h"

constexpr int kFossilPorts = 4;  // FOSSIL ports 0 to 3: COM1 to COM4
constexpr std::uint16_t kFossilServiceSignature = 0x1954;

// Answers one interrupt 14h call for a resident driver whose function 04h
// answers 'signature'. A port the driver does not serve answers 0.
std::uint16_t FossilServiceAnswer(const SerialRegisters& regs, std::uint16_t signature);

// The line of the driver linked in; 'port' is 1 to 4.
// False for a port the driver cannot serve.
bool FossilLineServes(int port);
// The port becomes the driver's (activation or initialisation); again, nothing.
void FossilLineOpen(int port);
// The port given back as the driver found it (function 05h).
void FossilLineClose(int port);
void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
int FossilLineReceived(int port);  // characters waiting to be read
std::uint8_t FossilLineTake(int port);
int FossilLineRoom(int port);      // characters the transmit buffer can take
int FossilLineQueued(int port);    // characters not yet sent
void FossilLinePut(int port, const std::uint8_t* bytes, int count);
void FossilLinePurgeInput(int port);
void FossilLinePurgeOutput(int port);
// The modem status register's CTS, DSR, RI and DCD bits (10h to 80h).
std::uint8_t FossilLineModem(int port);
// Blocks until the line may have moved (a character in or out, the modem
// lines), or briefly; never spins.
void FossilLineWait(int port);
// Before a status answer: a line that moves only when asked moves now.
void FossilLineLook(int port);
