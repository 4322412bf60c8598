// The kit's own interrupt-driven driver for 8250-family UARTs: up to four
// ports, one interrupt routine for all of them, a ring buffer each way.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/text.h"
#include "platform/ports.h"

constexpr int UartPortCount = 4;
constexpr int UartIrqLines = 16;

struct UartPortEntry {
    std::uint16_t Base;
    std::uint8_t Irq;  // the comm layer may replace it before installing
};
extern UartPortEntry UartPortTable[UartPortCount];

// UartStatus bits.
constexpr std::uint8_t InEmpty = 0x01;
constexpr std::uint8_t InFull = 0x02;
constexpr std::uint8_t OutEmpty = 0x04;
constexpr std::uint8_t OutFull = 0x08;
constexpr std::uint8_t InOverflow = 0x10;
constexpr std::uint8_t OutOverflow = 0x20;
constexpr std::uint8_t CtsHold = 0x40;
constexpr std::uint8_t XoffHold = 0x80;
// UartFlow bits.
constexpr std::uint8_t FlowRts = 0x01;
constexpr std::uint8_t FlowCts = 0x02;
constexpr std::uint8_t FlowXonXoff = 0x04;

// One port's state, shared between the main line and the interrupt
// routine. The rule beside each field says who may touch it when; "with
// interrupts off" means between DisableInterrupts and EnableInterrupts, or
// inside the routine, which runs with them off. Atomic fields are also read
// with interrupts on (the waits poll them); plain ones never are.
struct UartPortState {
    std::atomic<bool> Installed{false};       // written with interrupts off; read anywhere
    std::uint8_t* InBuffer = nullptr;         // set at install; bytes: routine stores, main takes, both with interrupts off
    std::uint8_t* OutBuffer = nullptr;        // set at install; bytes: main stores, routine takes, both with interrupts off
    std::atomic<std::uint16_t> InSize{0};     // written at install with interrupts off; read anywhere
    std::atomic<std::uint16_t> OutSize{0};    // as InSize
    std::atomic<std::uint16_t> InWrite{0};    // routine, with interrupts off; read anywhere (levels)
    std::atomic<std::uint16_t> InRead{0};     // main, with interrupts off; read anywhere
    std::atomic<std::uint16_t> OutWrite{0};   // main, with interrupts off; read anywhere
    std::atomic<std::uint16_t> OutRead{0};    // routine, with interrupts off; read anywhere (wait progress)
    std::uint16_t LowWater = 0xFFFF;          // written at install; read with interrupts off
    std::uint16_t HighWater = 0xFFFF;         // as LowWater
    std::uint8_t XonChar = 0x11;              // as LowWater
    std::uint8_t XoffChar = 0x13;             // as LowWater
    std::atomic<std::uint8_t> UartStatus{InEmpty | OutEmpty};  // changed only with interrupts off; polled anywhere
    std::atomic<std::uint8_t> UartFlow{0};    // set by the main line before traffic; read by the routine
    bool OnSlave = false;                     // written at install with interrupts off
    bool UseFifo = false;                     // set before install; then written at install only
    std::uint8_t FoundIer = 0;                // written at install; read at release
    std::uint8_t FoundMcr = 0;                // as FoundIer
    std::uint8_t GaveUp = 0;                  // UartGiveUps; main line only
    long StarvedSince = -1;                   // UartCheckHearing's; main line only
    std::uint32_t StarvedMark = 0;            // as StarvedSince
};
// Why a port's waits have stopped for good: once set, writes that find the
// queue full drop at once and UartWaitSent returns at once.
enum UartGiveUps : std::uint8_t {
    UartServing = 0,
    UartDeaf = 1,     // no interrupt comes from the port's UART
    UartEjected = 2,  // the sysop's F10 ended a wait for a held line
};
extern UartPortState UartPorts[UartPortCount];

// Per IRQ line, the routine found in its vector when the driver took it;
// nullptr while the driver has not. Main line only.
extern InterruptRoutine SavedVector[UartIrqLines];
// Per IRQ line, whether its 8259 mask bit was set when the driver took the
// line, so that the release leaves a BBS's own routine hearing it. Main line
// only.
extern bool SavedLineMasked[UartIrqLines];

// How long a wait for input or for the end of sending goes on without
// progress while the carrier is present.
constexpr int UartWaitLimitHundredths = 3000;
// How long the UART may wait for its interrupt routine before the port
// counts as deaf. A character takes 33 ms at 300 bps.
constexpr int UartDeafHundredths = 500;

// Start-up: every port's table reset, nothing installed.
void UartStartup();
// Takes the port over; false for a port not 1 to 4, one already installed,
// an IRQ line above 15 or buffers the heap cannot give.
bool UartInstall(std::uint8_t port, std::uint16_t inSize, std::uint16_t outSize);
void UartSetLine(std::uint8_t port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
void UartFlush(std::uint8_t port, char which);
std::uint16_t UartBufferLevel(std::uint8_t port, char which);
// Waits until the queue is sent and the UART's transmitter is empty.
void UartWaitSent(std::uint8_t port);
// A look at whether the port's UART waits for its interrupt routine (a
// received character not taken, or an empty transmitter with characters
// queued); one that has waited UartDeafHundredths with nothing moving is
// deaf, and GaveUp becomes UartDeaf.
void UartCheckHearing(std::uint8_t port);
std::uint8_t UartCarrier(std::uint8_t port);
// The interrupt routine of every installed port.
void UartService();
std::uint8_t UartTryRead(std::uint8_t port);
std::uint8_t UartRead(std::uint8_t port);
void UartTryWrite(std::uint8_t port, std::uint8_t c);
// Waits for room as long as the carrier holds and the line takes characters;
// drops the character when the port is deaf or the sysop pressed F10.
void UartWrite(std::uint8_t port, std::uint8_t c);
void UartSendString(std::uint8_t port, const String& text);
// Gives every installed port back: vector, controller mask and IER as they
// were found; DTR and RTS raised. Run by the door's one way out.
void UartRelease();
