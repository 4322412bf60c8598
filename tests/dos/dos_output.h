// Writing a result file from the suite's DOS programs.
#pragma once

#include "base/text.h"
#include "platform/dos/dos_call.h"

inline std::uint16_t NearAddress(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Creates (or empties) the file; -1 when DOS refuses.
inline int OutputCreate(const char* name) {
    DosRegs r = DosInterrupt(0x21, 0x3C00, 0, 0, NearAddress(name));
    return (r.flags & kCarryFlag) != 0 ? -1 : r.ax;
}

// True when every byte was written.
inline bool OutputWrite(int handle, const void* bytes, std::uint16_t count) {
    DosRegs r = DosInterrupt(0x21, 0x4000, static_cast<std::uint16_t>(handle), count, NearAddress(bytes));
    return (r.flags & kCarryFlag) == 0 && r.ax == count;
}

// The line, then CR LF: a line may fill a whole text.
inline bool OutputLine(int handle, const String& line) {
    return OutputWrite(handle, line.chars, line.length) && OutputWrite(handle, "\r\n", 2);
}

inline void OutputClose(int handle) { DosInterrupt(0x21, 0x3E00, static_cast<std::uint16_t>(handle)); }
