// What a resident FOSSIL driver answers on interrupt 14h, for every driver
// the kit has: the emulated PC's on Linux and FOSSIL.COM on DOS. The
// dispatch and the buffer rules live here once; each driver supplies only
// its line, the FossilLine procedures below, linked in beside this file.
#pragma once

#include <cstdint>

#include "platform/fossil.h"

constexpr int kFossilPorts = 4;  // FOSSIL ports 0 to 3: COM1 to COM4
constexpr std::uint16_t kFossilServiceSignature = 0x1954;
constexpr std::uint8_t kFossilRevision = 5;
constexpr std::uint8_t kFossilHighestFunction = 0x1D;
// The driver's own revision, in its information record.
constexpr std::uint8_t kFossilDriverRevision = 1;
// The routines function 16h may add to the timer tick.
constexpr int kFossilTickRoutines = 4;
// What a refused call answers in AX.
constexpr std::uint16_t kFossilRefused = 0xFFFF;

// Answers one interrupt 14h call for a resident driver whose function 04h
// answers 'signature': AX, BX, CX and DX of 'regs' as the function leaves
// them. False when the driver does not answer the call (a function it does
// not know, a port it does not serve): it goes on to the handler the driver
// replaced, 'regs' untouched. A call made while another is being answered
// is refused, AX = FFFFh.
bool FossilServiceServe(SerialCallRegisters& regs, std::uint16_t signature);
// The driver's timer tick: runs the routines function 16h added; a call
// one of them makes while another call is being answered is refused.
void FossilServiceTick();
// Back to no routines and no lines set (a driver starting again).
void FossilServiceReset();

// The line of the driver linked in; 'port' is 1 to 4.
// False for a port the driver cannot serve.
bool FossilLineServes(int port);
// The port becomes the driver's (activation or initialisation); again, nothing.
void FossilLineOpen(int port);
// The port given back as the driver found it (function 05h).
void FossilLineClose(int port);
void FossilLineSetLine(int port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
int FossilLineReceived(int port);  // characters waiting to be read
// Characters were lost because the receive buffer was full.
bool FossilLineOverrun(int port);
std::uint8_t FossilLineTake(int port);
// The next character waiting, left there; -1 when none waits.
int FossilLinePeek(int port);
int FossilLineRoom(int port);      // characters the transmit buffer can take
int FossilLineQueued(int port);    // characters not yet sent
int FossilLineInputSize(int port);
int FossilLineOutputSize(int port);
void FossilLinePut(int port, const std::uint8_t* bytes, int count);
void FossilLinePurgeInput(int port);
void FossilLinePurgeOutput(int port);
// The modem status register's CTS, DSR, RI and DCD bits (10h to 80h).
std::uint8_t FossilLineModem(int port);
void FossilLineSetDtr(int port, bool raised);
// Function 0Fh's AL: bit 0 XON/XOFF on output, bit 1 CTS/RTS, bit 3
// XON/XOFF on input.
void FossilLineSetFlow(int port, std::uint8_t flow);
// Output held (function 10h's transmitter stop) or let go again.
void FossilLineHoldOutput(int port, bool held);
void FossilLineBreak(int port, bool on);
// Blocks until the line may have moved (a character in or out, the modem
// lines), or briefly; never spins.
void FossilLineWait(int port);
// Before a status answer: a line that moves only when asked moves now.
void FossilLineLook(int port);
// A clock in timer ticks (18 a second), for the bounds of the waits.
std::uint32_t FossilLineTicks();
// Calls a routine function 16h added, as the timer tick calls it.
void FossilLineRunTick(void (*routine)());
// True once for each timer tick whose routines the driver's own timer does
// not run (a PC without one): the service runs them then, at the end of a
// call or within a wait, at most once a tick.
bool FossilLineTickDue();
// The driver's name as a far pointer (segment in the high half) for the
// information record.
std::uint32_t FossilLineName();

// The screen and the keyboard of the PC the driver runs on.
// A key as the BIOS answers it (scan code high, character low); -1 when
// 'wait' is false and none waits.
int FossilConsoleKey(bool wait);
void FossilConsoleGoto(int row, int column);
int FossilConsoleRow();
int FossilConsoleColumn();
// A character to the screen, through the ANSI interpreter or the BIOS.
void FossilConsoleWrite(std::uint8_t c, bool ansi);
