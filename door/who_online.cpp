#include "door/who_online.h"

#include "base/helpers.h"
#include "door/door_hooks.h"
#include "door/door_state.h"
#include "door/output.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

constexpr const char* kWhoFile = "WHOSIN.DAT";
// A record: node (5), process (10), last seen (10, seconds from 1980),
// name (30) and activity (39), blank-separated, then CR LF.
constexpr int kRecordSize = 100;
constexpr int kNodeAt = 0, kNodeWidth = 5;
constexpr int kProcessAt = 6, kProcessWidth = 10;
constexpr int kSeenAt = 17, kSeenWidth = 10;
constexpr int kNameAt = 28;
constexpr int kActivityAt = 59;
constexpr int kLockWaitMs = 3000;
constexpr std::uint32_t kStaleSeconds = 300;
constexpr std::uint32_t kFreshEverySeconds = 60;
constexpr std::uint32_t kInboxEverySeconds = 2;
constexpr int kMessageMax = 200;

struct WhoState {
    int slot = -1;  // this node's record, -1 while it is not in the door
    bool shown = true;
    std::uint32_t fresh = 0;   // when the record was last written
    std::uint32_t looked = 0;  // when the inbox was last looked at
    Text<kWhoActivityMax> activity;
};

WhoState gWho;

// One record as read: a free slot has node 0.
struct Slot {
    WhoEntry entry;
    std::uint32_t process = 0;
    std::uint32_t seen = 0;
};

// The door clock's seconds from 1980-01-01: ages are told on both builds
// alike, as DOS has no other clock to share.
std::uint32_t NowSeconds() {
    ClockDate d = ClockToday();
    ClockTime t = ClockNow();
    constexpr std::uint16_t kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::uint32_t years = d.year >= 1980 ? d.year - 1980u : 0u;
    std::uint32_t days = years * 365u + (years + 3u) / 4u + kDaysBefore[(d.month - 1) % 12] + d.day - 1u;
    if (d.month > 2 && d.year % 4 == 0) ++days;
    return ((days * 24u + t.hour) * 60u + t.minute) * 60u + t.second;
}

void PutNumber(char* at, int width, std::uint32_t n) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = n > 0 || i == width - 1 ? static_cast<char>('0' + n % 10) : ' ';
        n /= 10;
    }
}

// A text as a field of 'width': control characters as blanks, so that a
// record stays one line.
template <int N>
void PutText(char* at, int width, const Text<N>& text) {
    for (int i = 0; i < width; ++i) {
        char c = i < text.length ? text.chars[i] : ' ';
        at[i] = static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    }
}

std::uint32_t ReadNumber(const char* at, int width) {
    std::int32_t n = TextToInt(at, width);
    return n < 0 ? 0u : static_cast<std::uint32_t>(n);
}

template <int N>
void GetText(const char* at, int width, Text<N>& text) {
    while (width > 0 && at[width - 1] == ' ') --width;
    text = Text<N>();
    TextAppendChars(text, at, width);
}

String CallerName() {
    String name = TextJoin(DoorState.UserFirstName, " ");
    TextAppend(name, DoorState.UserLastName);
    while (name.length > 0 && name.chars[name.length - 1] == ' ') --name.length;
    return name;
}

void MakeRecord(char* record, const Slot& s) {
    for (int i = 0; i < kRecordSize; ++i) record[i] = ' ';
    if (s.entry.node != 0) {
        PutNumber(record + kNodeAt, kNodeWidth, s.entry.node);
        PutNumber(record + kProcessAt, kProcessWidth, s.process);
        PutNumber(record + kSeenAt, kSeenWidth, s.seen);
        PutText(record + kNameAt, kWhoNameMax, s.entry.name);
        PutText(record + kActivityAt, kWhoActivityMax, s.entry.activity);
    }
    record[kRecordSize - 2] = '\r';
    record[kRecordSize - 1] = '\n';
}

bool ReadSlot(ByteFile& file, int index, Slot& s) {
    char record[kRecordSize];
    s = Slot();
    if (!FileReadRecord(file, index, record, kRecordSize)) return false;
    s.entry.node = KeepLowBits<std::uint16_t>(ReadNumber(record + kNodeAt, kNodeWidth));
    s.process = ReadNumber(record + kProcessAt, kProcessWidth);
    s.seen = ReadNumber(record + kSeenAt, kSeenWidth);
    GetText(record + kNameAt, kWhoNameMax, s.entry.name);
    GetText(record + kActivityAt, kWhoActivityMax, s.entry.activity);
    return true;
}

bool WriteSlot(ByteFile& file, int index, const Slot& s) {
    char record[kRecordSize];
    MakeRecord(record, s);
    return FileWriteRecord(file, index, record, kRecordSize);
}

// A record whose door is gone: its process ended (where the host can tell),
// or it was not kept fresh. A clock set back makes no record stale.
bool Stale(const Slot& s, std::uint32_t now) {
    return ProgramProcessGone(s.process) || (now > s.seen && now - s.seen > kStaleSeconds);
}

// This node's record as it stands now.
Slot Mine(std::uint32_t now) {
    Slot s;
    s.entry.node = DoorState.Node;
    TextAssign(s.entry.name, CallerName());
    s.entry.activity = gWho.activity;
    s.process = ProgramProcessId();
    s.seen = now;
    return s;
}

bool IsMine(const Slot& s) { return s.entry.node == DoorState.Node && s.process == ProgramProcessId(); }

bool OpenLocked(ByteFile& file) {
    if (!FileOpen(file, MakeText(kWhoFile), kFileUpdate)) return false;
    if (FileLock(file, kLockWaitMs)) return true;
    FileClose(file);
    return false;
}

void CloseLocked(ByteFile& file) {
    FileUnlock(file);
    FileClose(file);
}

int SlotCount(ByteFile& file) {
    std::int32_t size = FileSize(file);
    return size < 0 ? 0 : size / kRecordSize;
}

// Writes this node's record afresh, under the lock of its own range alone;
// a record another node dropped as stale is entered again.
void KeepFresh() {
    std::uint32_t now = NowSeconds();
    gWho.fresh = now;
    ByteFile file;
    if (!FileOpen(file, MakeText(kWhoFile), kFileUpdate)) return;
    std::int32_t at = gWho.slot * kRecordSize;
    Slot s;
    bool ours = FileLockRange(file, at, kRecordSize, kLockWaitMs) && ReadSlot(file, gWho.slot, s) && IsMine(s) &&
                WriteSlot(file, gWho.slot, Mine(now));
    FileUnlockRange(file, at, kRecordSize);
    FileClose(file);
    if (!ours) WhoEnter(MakeText(gWho.activity.chars, gWho.activity.length));
}

String InboxName(std::uint16_t node) { return TextJoin(TextJoin("MSG", IntToText(node)), ".DAT"); }

bool SendTo(std::uint16_t node, const String& text) {
    String line;
    TextAppend(line, IntToText(DoorState.Node));
    TextAppendChar(line, '\t');
    String name = CallerName();
    name.length = name.length < kWhoNameMax ? name.length : kWhoNameMax;
    TextAppend(line, name);
    TextAppendChar(line, '\t');
    for (int i = 0; i < text.length && i < kMessageMax; ++i)
        TextAppendChar(line, static_cast<unsigned char>(text.chars[i]) < ' ' ? ' ' : text.chars[i]);
    TextAppend(line, "\r\n");
    ByteFile file;
    if (!FileOpen(file, InboxName(node), kFileAppend)) return false;
    bool sent = FileLock(file, kLockWaitMs) && FileWriteText(file, line);
    CloseLocked(file);
    return sent;
}

// The message a line of an inbox holds (without its line end).
void ParseMessage(const char* line, int length, WhoMessage& m) {
    int first = 0;
    while (first < length && line[first] != '\t') ++first;
    int second = first + 1;
    while (second < length && line[second] != '\t') ++second;
    m = WhoMessage();
    m.node = KeepLowBits<std::uint16_t>(ReadNumber(line, first));
    if (second < length) {
        GetText(line + first + 1, second - first - 1 < kWhoNameMax ? second - first - 1 : kWhoNameMax, m.name);
        TextAppendChars(m.text, line + second + 1, length - second - 1);
    }
}

// Takes the first 'cut' bytes off the file's start, moving the rest up.
bool TakeFront(ByteFile& file, std::int32_t cut) {
    std::int32_t size = FileSize(file);
    String chunk;
    for (std::int32_t from = cut; from < size;) {
        int got = FileSeek(file, from, kFromStart) == from ? FileRead(file, chunk.chars, kTextMax) : -1;
        if (got <= 0) return false;
        if (FileSeek(file, from - cut, kFromStart) != from - cut || !FileWrite(file, chunk.chars, got)) return false;
        from += got;
    }
    return FileTruncate(file, size - cut);
}

void ShowMessage(const WhoMessage& m) {
    String line = MakeText("\r\nMessage from node ");
    TextAppend(line, IntToText(m.node));
    TextAppend(line, ", ");
    TextAppend(line, m.name);
    TextAppend(line, ": ");
    TextAppend(line, m.text);
    TextAppend(line, "\r\n");
    Print(line);
}

}  // namespace

bool WhoEnter(const String& activity) {
    TextAssign(gWho.activity, activity);
    ByteFile file;
    if (!OpenLocked(file)) return false;
    std::uint32_t now = NowSeconds();
    int count = SlotCount(file);
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        Slot s;
        if (!ReadSlot(file, i, s)) break;
        // This node's own record left by an earlier run is taken over.
        bool free = s.entry.node == 0 || s.entry.node == DoorState.Node || Stale(s, now);
        if (free && (chosen < 0 || s.entry.node == DoorState.Node)) chosen = i;
    }
    if (chosen < 0 && count < kWhoSlots) chosen = count;
    bool entered = chosen >= 0 && WriteSlot(file, chosen, Mine(now));
    CloseLocked(file);
    gWho.slot = entered ? chosen : -1;
    gWho.fresh = now;
    // An ending signal ends the door through its way out, which takes this
    // node out of the list.
    if (entered) ProgramDeferEnd(true);
    return entered;
}

void WhoSetActivity(const String& activity) {
    TextAssign(gWho.activity, activity);
    if (gWho.slot >= 0) KeepFresh();
}

namespace {

// The nodes in the door now, dropping stale records: their entries into
// 'entries' in node order, or only their numbers into 'nodes' (a send needs
// no more, and a DOS stack has no room for every entry); the number of them.
int Scan(WhoEntry* entries, std::uint16_t* nodes, int room) {
    ByteFile file;
    if (!OpenLocked(file)) return 0;
    std::uint32_t now = NowSeconds();
    int count = SlotCount(file);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        Slot s;
        if (!ReadSlot(file, i, s) || s.entry.node == 0) continue;
        if (!IsMine(s) && Stale(s, now)) {
            WriteSlot(file, i, Slot());
            continue;
        }
        if (listed >= room) continue;
        if (nodes != nullptr) {
            nodes[listed++] = s.entry.node;
            continue;
        }
        // Kept in node order as they come.
        int at = listed++;
        while (at > 0 && entries[at - 1].node > s.entry.node) {
            entries[at] = entries[at - 1];
            --at;
        }
        entries[at] = s.entry;
    }
    CloseLocked(file);
    return listed;
}

}  // namespace

int WhoList(WhoEntry* entries, int room) { return Scan(entries, nullptr, room); }

void WhoLeave() {
    if (gWho.slot < 0) return;
    ByteFile file;
    if (OpenLocked(file)) {
        Slot s;
        if (ReadSlot(file, gWho.slot, s) && IsMine(s)) WriteSlot(file, gWho.slot, Slot());
        CloseLocked(file);
    }
    gWho.slot = -1;
}

bool WhoSend(std::uint16_t node, const String& text) {
    std::uint16_t nodes[kWhoSlots];
    int count = Scan(nullptr, nodes, kWhoSlots);
    bool reached = false;
    for (int i = 0; i < count; ++i) {
        std::uint16_t to = nodes[i];
        bool addressed = node == 0 ? to != DoorState.Node : to == node;
        if (addressed && SendTo(to, text)) reached = true;
    }
    return reached;
}

bool WhoReceive(WhoMessage& message) {
    String inbox = InboxName(DoorState.Node);
    if (!FileExists(inbox)) return false;
    ByteFile file;
    if (!FileOpen(file, inbox, kFileUpdate)) return false;
    bool taken = false;
    String head;
    if (FileLock(file, kLockWaitMs)) {
        int got = FileRead(file, head.chars, kTextMax);
        int end = 0;
        while (end < got && head.chars[end] != '\n') ++end;
        // A line longer than any message is dropped in parts, never shown.
        if (got > 0) {
            int length = end > 0 && head.chars[end - 1] == '\r' ? end - 1 : end;
            ParseMessage(head.chars, length, message);
            taken = end < got && TakeFront(file, end + 1) && message.node != 0;
            if (end >= got) TakeFront(file, got);
        }
        FileUnlock(file);
    }
    FileClose(file);
    return taken;
}

void WhoReset() { gWho = WhoState(); }

void WhoShowMessages(bool shown) { gWho.shown = shown; }

void WhoAtKeyWait() {
    if (gWho.slot < 0) return;
    std::uint32_t now = NowSeconds();
    if (now - gWho.fresh >= kFreshEverySeconds) KeepFresh();
    if (!gWho.shown || DoorState.ChatActive || now - gWho.looked < kInboxEverySeconds) return;
    gWho.looked = now;
    WhoMessage m;
    if (WhoReceive(m)) ShowMessage(m);
}

void WhoAtEnd() { WhoLeave(); }
