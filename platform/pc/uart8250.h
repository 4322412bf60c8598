// The four 8250-family UARTs of the emulated PC, with the 16550A's FIFOs
// as an option. The register side is what PortIn/PortOut reach; the line
// side is what the bus moves bytes and modem lines through. Called on the
// door's thread, the PC's processor.
#pragma once

#include <cstdint>

#include "platform/serial_chips.h"

constexpr int kUartChips = 4;
constexpr int kUartFifoDepth = 16;
constexpr std::uint16_t kUartChipBase[kUartChips] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kUartChipIrq[kUartChips] = {4, 3, 4, 3};

// Power-on state of every chip, wired to its usual IRQ line.
void Uart8250Reset();
// Rewires chip 'index' (0 to 3) to IRQ line 'irq' (0 to 15).
void Uart8250SetIrq(int index, int irq);
int Uart8250Irq(int index);
// The chip whose registers answer at 'address', or -1.
int Uart8250At(std::uint16_t address);

std::uint8_t Uart8250Read(int index, int offset);
void Uart8250Write(int index, int offset, std::uint8_t value);

// Line side. Received bytes enter only as room allows: RBR (or the
// receive FIFO) must have been read first.
int Uart8250ReceiveRoom(int index);
void Uart8250Receive(int index, const std::uint8_t* bytes, int count);
// Bytes written to THR (or the transmit FIFO) and not yet taken by the
// line, oldest first; taking them is what empties the transmitter.
int Uart8250PeekSent(int index, std::uint8_t* bytes, int max);
void Uart8250TakeSent(int index, int count);
// CTS, DSR, RI and DCD from outside, in MSR's bit positions.
void Uart8250SetLines(int index, std::uint8_t lines);
// MCR's outputs as the line sees them (all inactive in loopback, with
// kMcrLoop set), and the programmed speed (0 for divisor 0).
std::uint8_t Uart8250Control(int index);
std::int32_t Uart8250Speed(int index);
// With FIFOs on: nothing more is arriving, so data waiting below the
// trigger level raises the character time-out.
void Uart8250CharacterTimeout(int index);
// A line condition seen on the wire (LSR bits 1-4: overrun, parity,
// framing, break).
void Uart8250LineCondition(int index, std::uint8_t lsrBits);
// The chip's interrupt output as it drives the bus now.
bool Uart8250Interrupting(int index);
// What accesses since the last call gave the bus to do (kUartWork* bits).
constexpr std::uint8_t kUartWorkSend = 1;     // THR written: a byte to send
constexpr std::uint8_t kUartWorkRoom = 2;     // RBR read: room for a byte
constexpr std::uint8_t kUartWorkControl = 4;  // MCR, the divisor or the FIFOs changed
std::uint8_t Uart8250TakeBusWork();
