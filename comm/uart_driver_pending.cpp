// Placeholder bodies until the UART driver is built: no port installs.
#include "comm/uart_driver.h"

// Lets callers of the UART interface link and run with no port behind them: install reports
// failure, queries and reads answer 0, and output is dropped. UartRead and UartWaitSent return at
// once, so a 0 read here is no received byte.
void UartStartup() {}
bool UartInstall(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
void UartSetPortIrq(std::uint8_t, std::uint8_t) {}
void UartSetLine(std::uint8_t, std::int32_t, std::uint8_t, char, std::uint8_t) {}
void UartFlush(std::uint8_t, char) {}
std::uint16_t UartBufferLevel(std::uint8_t, char) { return 0; }
void UartWaitSent(std::uint8_t) {}
std::uint8_t UartCarrier(std::uint8_t) { return 0; }
void UartService() {}
std::uint8_t UartTryRead(std::uint8_t) { return 0; }
std::uint8_t UartRead(std::uint8_t) { return 0; }
void UartTryWrite(std::uint8_t, std::uint8_t) {}
void UartWrite(std::uint8_t, std::uint8_t) {}
void UartSendString(std::uint8_t, const String&) {}
void UartRelease() {}
