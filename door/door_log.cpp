#include "door/door_log.h"

#include "base/helpers.h"
#include "config/control_file.h"
#include "config/memory_notice.h"
#include "door/date_time.h"
#include "door/door_state.h"
#include "platform/files.h"

namespace {

// How long a line waits for another node's; then it is written all the
// same rather than lost.
constexpr int kLockWaitMs = 2000;

}  // namespace

bool DoorLog(const String& text) {
    String name = CtlGetString(MakeText("LogFile"), String());
    // Logging switched off counts as success.
    if (name.length == 0) return true;
    ByteFile file;
    if (!FileOpen(file, name, kFileAppend)) return false;
    bool locked = FileLock(file, kLockWaitMs);
    Text<10> date = DateText(ClockToday());
    Text<8> time = TimeText(ClockNow());
    Text<11> node = IntToText(DoorState.Node);
    // The chain stops at the first failed write, so a false result can leave part of a line in the
    // file.
    bool written = FileWrite(file, date.chars, date.length) && FileWrite(file, " ", 1) &&
                   FileWrite(file, time.chars, time.length) && FileWrite(file, " Node ", 6) &&
                   FileWrite(file, node.chars, node.length) && FileWrite(file, " ", 1) && FileWriteText(file, text) &&
                   FileWrite(file, "\r\n", 2);
    // Only a lock that was won is given back.
    if (locked) FileUnlock(file);
    FileClose(file);
    return written;
}

void DoorLogMemoryNotices() {
    for (int i = 0; i < MemoryNoticeCount(); ++i) DoorLog(MemoryNotice(i));
}
