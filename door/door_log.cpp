#include "door/door_log.h"

#include "base/helpers.h"
#include "config/control_file.h"
#include "door/date_time.h"
#include "door/door_state.h"
#include "platform/files.h"

namespace {

// How long a line waits for another node's; then it is written all the
// same, in one write, rather than lost.
constexpr int kLockWaitMs = 2000;
constexpr int kPrefixMax = 40;

}  // namespace

bool DoorLog(const String& text) {
    String name = CtlGetString(MakeText("LogFile"), String());
    if (name.length == 0) return true;
    Text<kPrefixMax> prefix;
    TextAppend(prefix, DateText(ClockToday()));
    TextAppendChar(prefix, ' ');
    TextAppend(prefix, TimeText(ClockNow()));
    TextAppend(prefix, " Node ");
    TextAppend(prefix, IntToText(DoorState.Node));
    TextAppendChar(prefix, ' ');
    char line[kPrefixMax + kTextMax + 2];
    int length = 0;
    for (int i = 0; i < prefix.length; ++i) line[length++] = prefix.chars[i];
    for (int i = 0; i < text.length; ++i) line[length++] = text.chars[i];
    line[length++] = '\r';
    line[length++] = '\n';
    ByteFile file;
    if (!FileOpen(file, name, kFileAppend)) return false;
    bool locked = FileLock(file, kLockWaitMs);
    bool written = FileWrite(file, line, length);
    if (locked) FileUnlock(file);
    FileClose(file);
    return written;
}
