// Random line events and driver calls on the emulated PC in stepped mode.
// After every step the rings and status flags must agree: indices in range,
// InEmpty and InFull (OutEmpty and OutFull) consistent with what is held,
// and what comes out each way a subsequence, in order, of what went in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "comm/uart_driver.h"
#include "fuzz_checks.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/pc/bus.h"
#include "platform/pc/cpu.h"

namespace {

// Equal read and write indices mean a ring that is either empty or full, and only the status flags
// tell which. So the indices must be equal exactly when one of the two flags is set, and never
// with both.
void CheckRings(const UartPortState& s) {
    std::uint8_t status = s.UartStatus.load();
    std::uint16_t inSize = s.InSize.load(), outSize = s.OutSize.load();
    Check(s.InWrite.load() < inSize && s.InRead.load() < inSize);
    Check(s.OutWrite.load() < outSize && s.OutRead.load() < outSize);
    bool inEqual = s.InWrite.load() == s.InRead.load();
    bool outEqual = s.OutWrite.load() == s.OutRead.load();
    Check(!((status & InEmpty) && (status & InFull)));
    Check(!((status & OutEmpty) && (status & OutFull)));
    if (status & (InEmpty | InFull)) Check(inEqual);
    if (status & (OutEmpty | OutFull)) Check(outEqual);
    if (inEqual) Check(status & (InEmpty | InFull));
    if (outEqual) Check(status & (OutEmpty | OutFull));
    if (status & InOverflow) Check(status & InFull);
    std::uint16_t room = UartBufferLevel(1, 'I'), queued = UartBufferLevel(1, 'O');
    Check(room <= inSize && queued <= outSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The emulated PC outlives one input, so each run clears what the last one left before it
    // installs the driver again.
    BusStop();
    EndpointsClose();
    PcReset();
    HeapReset(kDefaultHeapBytes);
    UartStartup();
    UartPorts[0].UartFlow.store(data[0] & 0x07);
    UartPorts[0].UseFifo = data[0] & 0x08;
    // The sizes run from 1 to 64 and from 1 to 16, so a 64 in data[1] gives a ring of one byte.
    // Its indices can only be 0, which leaves the flags alone to tell empty from full.
    std::uint16_t inSize = static_cast<std::uint16_t>(1 + data[1] % 64);
    std::uint16_t outSize = static_cast<std::uint16_t>(1 + data[2] % 16);
    Check(UartInstall(1, inSize, outSize));
    UartSetLine(1, 9600, 8, 'N', 1);
    BusStepLines(1, kLineDcd | kLineCts | kLineDsr);

    std::vector<std::uint8_t> received, written;  // what went into the chip and the driver
    std::size_t readAt = 0, sentAt = 0;
    std::uint8_t next = 0;
    for (std::size_t i = 3; i < size; ++i) {
        std::uint8_t op = data[i];
        switch (op & 0x0F) {
            case 0: case 1: case 2:
                // A byte that is not taken goes unrecorded, yet next moves on. Values repeat only
                // after 251 steps, more than the largest ring of 64 holds.
                if (BusStepReceive(1, next)) received.push_back(next);
                next = static_cast<std::uint8_t>((next + 1) % 251);
                break;
            case 3: case 4: {
                std::uint8_t b;
                if (BusStepTransmit(1, &b)) fuzz::InOrder(written, sentAt, b);
                break;
            }
            case 5: case 6: {
                // The flag is read before the call, which may itself empty the ring. What an empty
                // ring returns was never received, so it is not compared.
                bool empty = UartPorts[0].UartStatus.load() & InEmpty;
                std::uint8_t c = UartTryRead(1);
                if (!empty) fuzz::InOrder(received, readAt, c);
                break;
            }
            case 7: case 8: {
                // The high four bits of op choose a byte from 0x20 to 0x2F: 0x37 gives 0x23. It is
                // recorded whether or not the driver takes it, since the order check allows gaps.
                std::uint8_t c = static_cast<std::uint8_t>(op >> 4 | 0x20);
                written.push_back(c);
                UartTryWrite(1, c);
                break;
            }
            case 9: BusStepLines(1, static_cast<std::uint8_t>((op & 0xF0) | kLineDcd)); break;
            case 10: {
                const char which[] = {'I', 'O', 'b', 'x'};
                UartFlush(1, which[op >> 4 & 3]);  // drops bytes, never reorders them
                break;
            }
            case 11: BusStepTimeout(1); break;
            case 12: UartSendString(1, String()); break;
            default: CpuDeliver(); break;
        }
        CheckRings(UartPorts[0]);
    }
    UartRelease();
    PcReset();
    return 0;
}
