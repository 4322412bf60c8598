// The kit's own interrupt-driven driver for 8250-family UARTs: up to four
// ports, one interrupt routine for all of them, a ring buffer each way.
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr int UartPortCount = 4;

// Start-up: every port's table reset, nothing installed.
void UartStartup();
// Takes the port over; false for a port not 1 to 4, one already installed,
// an IRQ line above 15 or buffers the heap cannot give.
bool UartInstall(std::uint8_t port, std::uint16_t inSize, std::uint16_t outSize);
// Before installing: the port's IRQ line in the port table.
void UartSetPortIrq(std::uint8_t port, std::uint8_t irq);
void UartSetLine(std::uint8_t port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
void UartFlush(std::uint8_t port, char which);
std::uint16_t UartBufferLevel(std::uint8_t port, char which);
void UartWaitSent(std::uint8_t port);
std::uint8_t UartCarrier(std::uint8_t port);
// The interrupt routine of every installed port.
void UartService();
std::uint8_t UartTryRead(std::uint8_t port);
std::uint8_t UartRead(std::uint8_t port);
void UartTryWrite(std::uint8_t port, std::uint8_t c);
void UartWrite(std::uint8_t port, std::uint8_t c);
void UartSendString(std::uint8_t port, const String& text);
// Gives every installed port back: vector, controller mask and IER as they
// were found; DTR and RTS stay raised. Run by the door's one way out.
void UartRelease();
