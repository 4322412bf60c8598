// SNAP FILE: writes the text screen as the door left it, 80x25 cells of
// character and attribute from video memory, then the cursor's column and
// row (from 1), into FILE.
#include "platform/dos.h"
#include "platform/dos/dos_call.h"
#include "platform/program.h"

namespace {

constexpr std::uint16_t kVideoSegment = 0xB800;
constexpr int kCells = 80 * 25;

std::uint8_t gImage[kCells * 2 + 2];

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    for (int i = 0; i < kCells; ++i) {
        std::uint16_t cell = FarReadWord(kVideoSegment, static_cast<std::uint16_t>(i * 2));
        gImage[i * 2] = LowByte(cell);
        gImage[i * 2 + 1] = HighByte(cell);
    }
    DosRegs where = DosInterrupt(0x10, 0x0300);
    gImage[kCells * 2] = static_cast<std::uint8_t>(LowByte(where.dx) + 1);
    gImage[kCells * 2 + 1] = static_cast<std::uint8_t>(HighByte(where.dx) + 1);
    auto name = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(argv[1]));
    DosRegs created = DosInterrupt(0x21, 0x3C00, 0, 0, name);
    if ((created.flags & kCarryFlag) != 0) return 1;
    DosRegs written = DosInterrupt(0x21, 0x4000, created.ax, sizeof gImage,
                                   static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(gImage)));
    DosInterrupt(0x21, 0x3E00, created.ax);
    return (written.flags & kCarryFlag) != 0 || written.ax != sizeof gImage ? 1 : 0;
}
