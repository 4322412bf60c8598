#include "config/drop_file.h"

#include <climits>
#include <new>

#include "base/helpers.h"
#include "config/command_line_record.h"
#include "config/control_file.h"
#include "config/drop_definitions.h"
#include "config/memory_notice.h"
#include "door/door_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

DropLineEntry* gDropHead = nullptr;
DropLineEntry* gDropTail = nullptr;
int gDropCount = 0;
// The line last looked up, so that lookups in rising order walk the store
// once instead of from its start each time.
const DropLineEntry* gCursor = nullptr;
int gCursorLine = 0;
bool gCutShort = false;
std::size_t gMissing = 0;
// The file the last load read.
String gDropPath;
std::int16_t gCommType = -1;
std::int32_t gCommHandle = kDropNoHandle;

constexpr const char* kYesWords[] = {"YES", "Y", "TRUE", "T", "ON", "GR"};
constexpr const char* kNoWords[] = {"NO", "N", "FALSE", "F", "OFF"};

const char* LineChars(const DropLineEntry* e) { return reinterpret_cast<const char*>(e + 1); }

std::size_t LineBytes(const String& line) {
    int length = line.length < kDropLineWidth ? line.length : kDropLineWidth;
    return sizeof(DropLineEntry) + static_cast<std::size_t>(length);
}

// Appends one line at the end of the store; false when memory ran out.
bool AppendLine(const String& line) {
    int length = line.length < kDropLineWidth ? line.length : kDropLineWidth;
    void* block = HeapAlloc(LineBytes(line));
    if (block == nullptr) return false;
    auto* e = new (block) DropLineEntry{nullptr, static_cast<std::uint8_t>(length)};
    char* out = reinterpret_cast<char*>(e + 1);
    for (int i = 0; i < length; ++i) out[i] = line.chars[i];
    if (gDropTail != nullptr) gDropTail->next = e;
    else gDropHead = e;
    gDropTail = e;
    ++gDropCount;
    return true;
}

// The number that the definitions give for a field, as written.
std::int32_t FieldNumber(const char* key) { return DefGetInt(DoorState.BBSType, key, 0); }

// The line that number names; 0 and -1 name none.
std::int16_t FieldLine(const char* key) { return KeepLowBits<std::int16_t>(FieldNumber(key)); }

// A port written as COM text: the one character behind the first capital M.
std::uint8_t ComTextPort(const String& s) {
    int m = TextFind(s, 'M');
    String digit = TextSlice(s, m < 0 ? 0 : m + 1, 1);
    return KeepLowBits<std::uint8_t>(TextToInt(digit));
}

template <int N>
void AssignField(Text<N>& field, const char* key) { TextAssign(field, DropLine(FieldLine(key))); }

// A first and a last name from their fields: the same line for both means
// that line holds the full name, split at its first blank. The numbers
// themselves are compared: 65537 and 1 name the same line but are not one
// full-name line.
void AssignName(Text<30>& first, Text<30>& last, const char* firstKey, const char* lastKey) {
    AssignField(first, firstKey);
    if (FieldNumber(lastKey) != FieldNumber(firstKey)) {
        AssignField(last, lastKey);
        return;
    }
    Text<30> full = first;
    int blank = TextFind(full, ' ');
    TextAssign(first, blank < 0 ? Text<30>() : TextSlice(full, 0, blank));
    TextAssign(last, blank < 0 ? full : TextSlice(full, blank + 1));
}

// The caller's record fields the drop file fills as they are written: the
// key of each, and its characters and room.
struct TextField {
    const char* key;
    std::uint8_t* length;
    char* chars;
    std::uint8_t room;
};

template <int N>
constexpr TextField Field(const char* key, Text<N>& text) {
    return TextField{key, &text.length, text.chars, static_cast<std::uint8_t>(N)};
}

const TextField kTextFields[] = {
    Field("Alias", DoorState.Alias),         Field("HomePhone", DoorState.HomePhone),
    Field("DataPhone", DoorState.DataPhone), Field("LastCall", DoorState.LastCall),
    Field("BirthDate", DoorState.BirthDate),
};

struct NumberField {
    const char* key;
    std::int32_t* value;
};

const NumberField kNumberFields[] = {
    {"TimesOn", &DoorState.TimesOn},
    {"UserNumber", &DoorState.UserNumber},
    {"Uploads", &DoorState.Uploads},
    {"Downloads", &DoorState.Downloads},
};

// The rest of the caller's record, and the BBS's name where DOOR.CTL has none.
void ReadCallerRecord() {
    for (const TextField& f : kTextFields) {
        String line = DropLine(FieldLine(f.key));
        std::uint8_t n = line.length < f.room ? line.length : f.room;
        for (int i = 0; i < n; ++i) f.chars[i] = line.chars[i];
        *f.length = n;
    }
    for (const NumberField& f : kNumberFields) *f.value = DropLineInt(FieldLine(f.key));
    DoorState.PageLength = KeepLowBits<std::uint8_t>(DropLineInt(FieldLine("PageLength")));
    DoorState.ExpertMode = DropLineYesNo(FieldLine("Expert"));
    String bbs = DropLine(FieldLine("BBSName"));
    if (bbs.length > 0 && CtlGetString("BBSName", "").length == 0) TextAssign(DoorState.BBSName, bbs);
}

bool EndsWithSeparator(const String& dir) {
    char last = dir.chars[dir.length - 1];
    return last == '\\' || last == '/' || last == ':';
}

// Loads the drop file that 'dir' leads to. A folder given without its
// closing separator (as BBSes write their node folders) still finds the
// file in it, and so does the drop file's own path given as the folder.
bool LoadFromDropPath(const String& dir, const String& name) {
    if (dir.length == 0 || EndsWithSeparator(dir)) return DropLoad(TextJoin(dir, name));
    const char* separator = TextFind(dir, '/') >= 0 ? "/" : "\\";
    bool whole = DropLoad(TextJoin(TextJoin(dir, separator), name));
    if (DropLineCount() > 0) return whole;
    return DropLoad(dir);
}

// The comm type and handle lines. A caller's line there (serial or telnet)
// is on COM1 unless a port was named: such a drop file names no port, as
// its handle is the line itself.
void ReadCommLine() {
    if (FieldLine("CommType") <= 0) return;
    String type = DropLine(FieldLine("CommType"));
    std::int32_t t = TextToInt(type);
    gCommType = t >= 0 && t <= 2 ? static_cast<std::int16_t>(t) : -1;
    String handle = DropLine(FieldLine("CommHandle"));
    std::int32_t h = TextToInt(handle);
    if (h >= 0 || TextEquals(handle, "-1")) gCommHandle = h;
    if (gCommType > 0 && DoorState.ComPort == 0) DoorState.ComPort = 1;
}

}  // namespace

std::int16_t DropCommType() { return gCommType; }
std::int32_t DropCommHandle() { return gCommHandle; }

void DropReset() {
    gDropHead = nullptr;
    gDropTail = nullptr;
    gDropCount = 0;
    gCursor = nullptr;
    gCursorLine = 0;
    gCutShort = false;
    gMissing = 0;
    gCommType = -1;
    gCommHandle = kDropNoHandle;
}

bool DropLoad(const String& path) {
    if (gDropHead != nullptr) return true;
    TextFile file;
    if (!TextFileOpen(file, path)) return true;
    bool whole = true;
    gMissing = 0;
    gDropPath = path;
    // The door goes on with what fit; the rest is read on only to say how
    // much more it needed.
    for (int n = gDropCount; !TextFileEnd(file) && n < kDropLinesMax; ++n) {
        String line = TextFileReadLine(file);
        if (!whole || !AppendLine(line)) {
            whole = false;
            gMissing += LineBytes(line);
        }
    }
    TextFileClose(file);
    gCutShort = !whole;
    return whole;
}

bool DropCutShort() { return gCutShort; }

std::size_t DropMissingBytes() { return gMissing; }

String DropLine(std::int16_t n) {
    if (n <= 0) return String();
    const DropLineEntry* e = gDropHead;
    int line = 1;
    if (gCursor != nullptr && gCursorLine <= n) {
        e = gCursor;
        line = gCursorLine;
    }
    for (; line < n && e != nullptr; ++line) e = e->next;
    if (e == nullptr) return String();
    gCursor = e;
    gCursorLine = n;
    return MakeText(LineChars(e), e->length);
}

std::int32_t DropLineInt(std::int16_t n) {
    std::int32_t v = TextToInt(DropLine(n));
    return v == -1 ? 0 : v;
}

bool DropLineYesNo(std::int16_t n) {
    String word = UpperText(DropLine(n));
    std::int32_t v = DropLineInt(n);
    bool result = false;
    if (IsOneOf(word, kYesWords)) result = true;
    if (v > 0) result = true;
    if (IsOneOf(word, kNoWords)) result = false;
    return result;
}

std::int32_t DropLineSpeed(std::int16_t n) {
    String line = DropLine(n);
    std::int32_t whole = TextToInt(line);
    if (whole != -1) return whole;
    // DORINFO1.DEF writes "28800 BAUD,N,8,1": take the number it starts with.
    int i = 0;
    while (i < line.length && line.chars[i] == ' ') ++i;
    std::int64_t speed = 0;
    for (; i < line.length && line.chars[i] >= '0' && line.chars[i] <= '9'; ++i) {
        speed = speed * 10 + (line.chars[i] - '0');
        if (speed > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(speed);
}

int DropLineCount() { return gDropCount; }

void DropFree() {
    while (gDropHead != nullptr) {
        DropLineEntry* next = gDropHead->next;
        HeapFree(gDropHead);
        gDropHead = next;
    }
    DropReset();
}

void LoadDropFile() {
    if (DoorState.BBSType.length == 0) TextAssign(DoorState.BBSType, "DOORSYS");
    // Only the BBS type's own section is kept.
    String definitions = MakeText("DROP.INI");
    if (DefLoad(definitions, MakeText(DoorState.BBSType.chars, DoorState.BBSType.length)) == kDefMemoryShort) MemoryNoticeSay(definitions, DefMissingBytes());
    // Without a word the caller would silently become a local logon.
    if (!LoadFromDropPath(MakeText(DoorState.DropFile.chars, DoorState.DropFile.length), DefGetString(DoorState.BBSType, "DosName", "DOOR.SYS")))
        MemoryNoticeSay(gDropPath, gMissing);

    AssignName(DoorState.UserFirstName, DoorState.UserLastName, "FirstName", "LastName");
    TextAssign(DoorState.CityState, DropLine(FieldLine("CityState")));
    DoorState.BaudRate = DropLineSpeed(FieldLine("BaudRate"));
    DoorState.AccessLevel = KeepLowBits<std::uint16_t>(DropLineInt(FieldLine("AccessLevel")));
    bool ansi = DropLineYesNo(FieldLine("Ansi"));
    DoorState.MinutesLeft = KeepLowBits<std::uint16_t>(DropLineInt(FieldLine("MinutesLeft")));
    if (DoorState.LockedBaud == 0) DoorState.LockedBaud = DropLineInt(FieldLine("LockedBaud"));
    if (DoorState.ComPort == 0) {
        // Exact comparison: a lower-case type reads its port line as a number.
        if (TextEquals(DoorState.BBSType, "DOORSYS") || TextEquals(DoorState.BBSType, "DORINFO"))
            DoorState.ComPort = ComTextPort(DropLine(FieldLine("ComPort")));
        else
            DoorState.ComPort = KeepLowBits<std::uint8_t>(DropLineInt(FieldLine("ComPort")));
    }
    if (!CommandLine.NodeGiven) {
        std::uint16_t node = KeepLowBits<std::uint16_t>(DropLineInt(FieldLine("Node")));
        if (node != 0) DoorState.Node = node;
    }
    ReadCommLine();
    ReadCallerRecord();
    if (DoorState.BaudRate == 0 || DoorState.ComPort == 0) DoorState.LocalMode = true;
    // A mode forced on the command line holds for the sysop's own screen only.
    if (DoorState.LocalMode && CommandLine.ForcedGraphics != 0)
        DoorState.GraphicsMode = CommandLine.ForcedGraphics;
    else
        DoorState.GraphicsMode = ansi ? kAnsiGraphics : kAsciiGraphics;
}
