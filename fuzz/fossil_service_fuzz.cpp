// Random interrupt 14h calls on the emulated FOSSIL driver in stepped mode,
// between random line events on COM2 (FOSSIL port 1). Every answer must be
// one the function can give, and what comes out each way a subsequence, in
// order, of what went in: the driver may drop bytes (purges), never invent
// or reorder them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_checks.h"
#include "platform/fossil.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/bus.h"
#include "platform/pc/fossil_driver.h"

namespace {

// Functions that reach the sysop's screen or keyboard are left out: the
// fuzzer has neither.
bool Console(std::uint8_t function) {
    return function == 0x0D || function == 0x0E || (function >= 0x11 && function <= 0x13) || function == 0x15;
}

void Nothing() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BusStop();
    EndpointsClose();
    PcReset();
    HeapReset(kDefaultHeapBytes);
    FossilDriverStart(true);
    MemoryEndpointAttach(2);
    // No carrier: the waits end at once instead of waiting for the line.
    MemoryEndpointSetLines(2, kLineCts | kLineDsr);

    std::vector<std::uint8_t> pushed, written;
    std::size_t readAt = 0, sentAt = 0;
    std::uint8_t next = 0x20;
    std::uint8_t block[300];
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        std::uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        if (op >= 0xE0) {
            // The line: bytes from the caller, its modem lines, what it takes.
            std::uint8_t bytes[16];
            int n = a % 16;
            for (int k = 0; k < n; ++k) {
                bytes[k] = next;
                next = static_cast<std::uint8_t>(next == 0x7E ? 0x20 : next + 1);
            }
            int took = MemoryEndpointPush(2, bytes, n);
            if (took > 0) pushed.insert(pushed.end(), bytes, bytes + took);
            MemoryEndpointSetLines(2, static_cast<std::uint8_t>(b & (kLineCts | kLineDsr | kLineRi)));
            MemoryEndpointSetCapacity(2, 64 * 1024, 1 + (op & 0x0F) * 512);
            BusStepPass();
            int got;
            while ((got = MemoryEndpointTake(2, block, sizeof block)) > 0)
                for (int k = 0; k < got; ++k) fuzz::InOrder(written, sentAt, block[k]);
            continue;
        }
        std::uint8_t function = op % 0x21;
        if (Console(function)) continue;
        SerialCallRegisters regs;
        regs.ax = static_cast<std::uint16_t>(function << 8 | a);
        regs.dx = b % 6 == 5 ? 0x00FF : b % 6;
        regs.cx = static_cast<std::uint16_t>(b % sizeof block);
        for (std::uint16_t k = 0; k < regs.cx; ++k) block[k] = static_cast<std::uint8_t>(0x80 + k % 0x7F);
        regs.esDi = block;
        regs.into = function == 0x18 || function == 0x1B ? block : nullptr;
        regs.tick = Nothing;
        bool onLine = regs.dx == 1;
        SerialServiceExchange(regs);
        switch (function) {
            case 0x01:
                // Put, or dropped when there was no room and no carrier.
                if (onLine) written.push_back(a);
                break;
            case 0x02:
                if (onLine && regs.ax < 0x100) fuzz::InOrder(pushed, readAt, static_cast<std::uint8_t>(regs.ax));
                break;
            case 0x03:
                if (regs.dx < 4) Check((regs.ax & 0x0008) != 0);
                break;
            case 0x0B:
                Check(regs.ax <= 1);
                if (onLine && regs.ax == 1) written.push_back(a);
                break;
            case 0x18:
                Check(regs.ax <= b % sizeof block);
                if (onLine)
                    for (std::uint16_t k = 0; k < regs.ax; ++k) fuzz::InOrder(pushed, readAt, block[k]);
                break;
            case 0x19:
                Check(regs.ax <= b % sizeof block);
                if (onLine)
                    for (std::uint16_t k = 0; k < regs.ax; ++k) written.push_back(static_cast<std::uint8_t>(0x80 + k % 0x7F));
                break;
            case 0x1B:
                Check(regs.ax <= 19);
                break;
            default:
                break;
        }
    }
    FossilDriverStart(true);
    EndpointsClose();
    PcReset();
    return 0;
}
