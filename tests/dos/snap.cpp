// SNAP FILE: writes the text screen as the door left it, 80x25 cells of
// character and attribute from video memory, then the cursor's column and
// row (from 1), into FILE.
#include "platform/dos.h"
#include "dos/dos_output.h"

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
    int out = OutputCreate(argv[1]);
    if (out < 0) return 1;
    bool written = OutputWrite(out, gImage, sizeof gImage);
    OutputClose(out);
    return written ? 0 : 1;
}
