#include "config/memory_notice.h"

#include "base/helpers.h"
#include "platform/console.h"

namespace {

// DOOR.CTL, DROP.INI and the drop file: one notice each at most.
constexpr int kNoticesMax = 3;

String gNotices[kNoticesMax];
int gNoticeCount = 0;

}  // namespace

void MemoryNoticeReset() { gNoticeCount = 0; }

void MemoryNoticeSay(const String& file, std::size_t missing) {
    String line = MakeText("Not enough memory to read ");
    TextAppend(line, file);
    TextAppend(line, ": it needs ");
    TextAppend(line, IntToText(static_cast<std::int32_t>(missing)));
    TextAppend(line, " bytes more");
    ConsoleWriteLine(line);
    if (gNoticeCount < kNoticesMax) gNotices[gNoticeCount++] = line;
}

int MemoryNoticeCount() { return gNoticeCount; }

String MemoryNotice(int index) { return index >= 0 && index < gNoticeCount ? gNotices[index] : String(); }

void MemoryNoticeRepeat() {
    for (int i = 0; i < gNoticeCount; ++i) ConsoleWriteLine(gNotices[i]);
}
