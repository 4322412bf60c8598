// The program's start after start.S, its arguments from the PSP's command
// tail, and its one way out.
#include "platform/program.h"
#include "platform/multitasker.h"

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_platform.h"

int main(int argc, char** argv);

extern "C" void DosBreakIgnored();
extern "C" void DosCriticalFails();

std::uint32_t DosStackTop;

namespace {

// The command tail: a length byte at 80h, at most 127 characters after it.
constexpr std::uint16_t kTailOffset = 0x80;
constexpr int kTailMax = 127;
constexpr int kMaxArgs = 64;
constexpr std::uint8_t kBreakVector = 0x23;
constexpr std::uint8_t kCriticalErrorVector = 0x24;

char gTail[kTailMax + 1];
char* gArgv[kMaxArgs + 1];
int gArgc = 0;
char gProgramName[] = "TESTDOOR";

std::uint8_t PspByte(int offset) {
    std::uint16_t word = FarReadWord(DosPspSegment, static_cast<std::uint16_t>(offset));
    return static_cast<std::uint8_t>(word & 0xFF);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SplitTail() {
    // Read from the PSP, which is the data segment only in a .COM.
    std::uint8_t count = PspByte(kTailOffset);
    int length = count > kTailMax ? kTailMax : count;
    for (int i = 0; i < length; ++i) gTail[i] = static_cast<char>(PspByte(kTailOffset + 1 + i));
    gTail[length] = '\0';
    gArgv[gArgc++] = gProgramName;
    for (int i = 0; i < length && gArgc < kMaxArgs;) {
        while (i < length && IsBlank(gTail[i])) gTail[i++] = '\0';
        if (i >= length || gTail[i] == '\r') break;
        gArgv[gArgc++] = &gTail[i];
        while (i < length && !IsBlank(gTail[i]) && gTail[i] != '\r') ++i;
        if (i < length) gTail[i++] = '\0';
    }
    gArgv[gArgc] = nullptr;
}

[[noreturn]] void Terminate(std::uint8_t code) {
    DosInterrupt(0x21, static_cast<std::uint16_t>(0x4C00 | code));
    for (;;) {
    }
}

}  // namespace

extern "C" [[noreturn]] void DosStart() {
    SplitTail();
    Terminate(static_cast<std::uint8_t>(main(gArgc, gArgv)));
}

void PlatformStart(int argc, char** argv) {
    DosPointVector(kBreakVector, DosBreakIgnored);
    DosPointVector(kCriticalErrorVector, DosCriticalFails);
    gArgc = argc;
    for (int i = 0; i < argc && i < kMaxArgs; ++i) gArgv[i] = argv[i];
    DosHeapStart();
    DosConsoleStart();
}

// DOS runs one program at a time and numbers none.
std::uint32_t ProgramProcessId() { return 0; }
bool ProgramProcessGone(std::uint32_t) { return false; }

int ProgramArgCount() { return gArgc > 1 ? gArgc - 1 : 0; }

String ProgramArg(int index) {
    if (index < 1 || index >= gArgc) return String();
    return MakeText(gArgv[index]);
}

void ProgramDeferEnd(bool) {}

void MultitaskerNoteWork() {}

bool ProgramEndRequested() { return false; }

// Standard error is the screen itself under DOS, where the door already
// showed the line.
void ProgramReport(const String&) {}

void ProgramExit() { Terminate(0); }
