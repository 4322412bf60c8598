// The registers and bits of the PC's serial chips, written once for the
// kit's UART driver and the emulated chips alike: the 8250-family UART (with
// the 16550A's FIFO control) and the AT's pair of 8259 interrupt controllers.
#pragma once

#include <cstdint>

// UART registers, as offsets from the port's base address. Three offsets
// hold two registers each: which answers depends on the direction, and on
// LCR's DLAB bit for the divisor latch.
constexpr std::uint16_t kUartRbr = 0, kUartThr = 0, kUartDll = 0;
constexpr std::uint16_t kUartIer = 1, kUartDlm = 1;
constexpr std::uint16_t kUartIir = 2, kUartFcr = 2;
constexpr std::uint16_t kUartLcr = 3, kUartMcr = 4, kUartLsr = 5, kUartMsr = 6, kUartScr = 7;
constexpr int kUartRegisters = 8;
// The speed of divisor 1: the 1.8432 MHz clock over 16.
constexpr std::int32_t kUartBaseSpeed = 115200;

// IER: the interrupt sources enabled.
constexpr std::uint8_t kIerReceive = 0x01;
constexpr std::uint8_t kIerTransmit = 0x02;  // THR empty
constexpr std::uint8_t kIerLine = 0x04;
constexpr std::uint8_t kIerModem = 0x08;
constexpr std::uint8_t kIerSources = 0x0F;   // bits 4-7 read as 0

// IIR: the highest source pending. Bit 0 is set while none is.
constexpr std::uint8_t kIirNone = 0x01;
constexpr std::uint8_t kIirModem = 0x00;
constexpr std::uint8_t kIirTransmit = 0x02;
constexpr std::uint8_t kIirReceive = 0x04;
constexpr std::uint8_t kIirLine = 0x06;
constexpr std::uint8_t kIirTimeout = 0x0C;   // FIFOs on: received data below the trigger level
constexpr std::uint8_t kIirSource = 0x0F;    // the bits that name the source
constexpr std::uint8_t kIirFifos = 0xC0;     // both read as 1 with the FIFOs on
constexpr std::uint8_t kIirFifosWork = 0x40; // only on a 16550A, whose FIFOs can be used

// FCR (write only): FIFOs on, clearing, and the receive trigger in bits 6-7.
constexpr std::uint8_t kFcrEnable = 0x01;
constexpr std::uint8_t kFcrClearReceive = 0x02;
constexpr std::uint8_t kFcrClearTransmit = 0x04;
constexpr std::uint8_t kFcrTrigger14 = 0xC0;
constexpr int kFcrTriggerShift = 6;

// LCR: word length in bits 0-1 (five to eight, counted from five), stop
// bits, parity, break, and the divisor latch.
constexpr std::uint8_t kLcrEightBits = 0x03;
constexpr std::uint8_t kLcrTwoStop = 0x04;
constexpr std::uint8_t kLcrParity = 0x08;
constexpr std::uint8_t kLcrEven = 0x10;
constexpr std::uint8_t kLcrStick = 0x20;
constexpr std::uint8_t kLcrBreak = 0x40;
constexpr std::uint8_t kLcrDlab = 0x80;

// MCR: on a PC, OUT2 gates the UART's interrupt onto the bus.
constexpr std::uint8_t kMcrDtr = 0x01;
constexpr std::uint8_t kMcrRts = 0x02;
constexpr std::uint8_t kMcrOut1 = 0x04;
constexpr std::uint8_t kMcrOut2 = 0x08;
constexpr std::uint8_t kMcrLoop = 0x10;

// LSR: reading it clears the error bits (1-4).
constexpr std::uint8_t kLsrReady = 0x01;
constexpr std::uint8_t kLsrOverrun = 0x02;
constexpr std::uint8_t kLsrParity = 0x04;
constexpr std::uint8_t kLsrFraming = 0x08;
constexpr std::uint8_t kLsrBreak = 0x10;
constexpr std::uint8_t kLsrErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;
constexpr std::uint8_t kLsrThre = 0x20;  // THR empty
constexpr std::uint8_t kLsrTemt = 0x40;  // THR and the shift register empty

// MSR: the changes since it was last read in bits 0-3 (which reading
// clears), the lines as they stand in bits 4-7.
constexpr std::uint8_t kMsrDcts = 0x01;
constexpr std::uint8_t kMsrDdsr = 0x02;
constexpr std::uint8_t kMsrTeri = 0x04;  // RI went from on to off
constexpr std::uint8_t kMsrDdcd = 0x08;
constexpr std::uint8_t kMsrDeltas = 0x0F;
constexpr std::uint8_t kMsrCts = 0x10;
constexpr std::uint8_t kMsrDsr = 0x20;
constexpr std::uint8_t kMsrRi = 0x40;
constexpr std::uint8_t kMsrDcd = 0x80;
constexpr std::uint8_t kMsrLines = 0xF0;

// The 8259 pair: each a command port and a data port, which holds the mask
// (OCW1, a set bit disables the line). The slave's output is master line 2.
constexpr std::uint16_t kPicMasterCommand = 0x20, kPicMasterMask = 0x21;
constexpr std::uint16_t kPicSlaveCommand = 0xA0, kPicSlaveMask = 0xA1;
constexpr int kPicCascadeLine = 2;
// Lines 0-7 of each controller come in on these vectors.
constexpr std::uint8_t kPicMasterVectors = 0x08;
constexpr std::uint8_t kPicSlaveVectors = 0x70;

// Command port values: OCW2's ends of interrupt (the specific one names
// the line in bits 0-2), OCW3's choice of what the command port reads, and
// the bit that marks ICW1, the start of an initialisation.
constexpr std::uint8_t kPicEoi = 0x20;
constexpr std::uint8_t kPicSpecificEoi = 0x60;
constexpr std::uint8_t kPicEoiLine = 0x07;
constexpr std::uint8_t kPicReadIrr = 0x0A;
constexpr std::uint8_t kPicReadIsr = 0x0B;
constexpr std::uint8_t kPicIcw1 = 0x10;
