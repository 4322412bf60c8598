#include "config/control_file.h"

#include <new>

#include "base/helpers.h"
#include "config/memory_notice.h"
#include "door/door_state.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

CtlEntry* gCtlHead = nullptr;

constexpr const char* kYesWords[] = {"YES", "Y", "TRUE", "T", "ON"};
constexpr const char* kNoWords[] = {"NO", "N", "FALSE", "F", "OFF"};

constexpr bool IsCommentMark(char c) { return c == ';' || c == '#' || c == '%'; }
// An equals sign does not end a key: "Irq 5" gives IRQ and "5", while "Irq=5" is all key with an
// empty value.
constexpr bool EndsKey(char c) { return c == '\t' || c == ' ' || c == ','; }

// Splits one line into a new entry at the front of the store; false when
// memory for it cannot be had.
bool AddEntry(const String& line) {
    void* block = HeapAlloc(sizeof(CtlEntry));
    if (block == nullptr) return false;
    CtlEntry* entry = new (block) CtlEntry{};
    int pos = 0;
    while (pos < line.length && !EndsKey(line.chars[pos])) TextAppendChar(entry->key, line.chars[pos++]);
    // Only spaces: a TAB or comma that ended the key starts the value.
    while (pos < line.length && line.chars[pos] == ' ') ++pos;
    TextAppendChars(entry->value, line.chars + pos, line.length - pos);
    entry->key = UpperText(entry->key);
    // Entries go in at the front, so when a key is repeated the search meets the file's last line
    // for it first.
    entry->next = gCtlHead;
    gCtlHead = entry;
    return true;
}

}  // namespace

void CtlReset() { gCtlHead = nullptr; }

void CtlLoad(const String& fileName) {
    if (gCtlHead != nullptr) return;
    TextFile file;
    if (!TextFileOpen(file, fileName)) return;
    // Out of memory, the door keeps what was read, and the rest of the file
    // is read on only to say how much more it needed.
    std::size_t missing = 0;
    while (!TextFileEnd(file)) {
        String line = TextFileReadLine(file);
        // An empty line defines nothing and so takes no memory.
        if (line.length == 0 || IsCommentMark(line.chars[0])) continue;
        if (missing > 0 || !AddEntry(line)) missing += sizeof(CtlEntry);
    }
    TextFileClose(file);
    if (missing > 0) MemoryNoticeSay(fileName, missing);
}

String CtlGetString(const String& key, const String& fallback) {
    String wanted = UpperText(key);
    for (const CtlEntry* e = gCtlHead; e != nullptr; e = e->next)
        if (TextEquals(e->key, wanted)) return MakeText(e->value.chars, e->value.length);
    return fallback;
}

std::int32_t CtlGetInt(const String& key, std::int32_t fallback) {
    // The empty default makes a missing key read as -1, the same answer as text that is no number,
    // so one test covers both.
    std::int32_t n = TextToInt(CtlGetString(key, String()));
    return n == -1 ? fallback : n;
}

bool CtlGetYesNo(const String& key, bool fallback) {
    String word = UpperText(CtlGetString(key, String()));
    std::int32_t n = CtlGetInt(key, -1);
    // The same value is tested as a word and as a number: "ON" and "2" give true, "OFF" and "0"
    // give false, and "maybe" or "-5" leaves the fallback.
    bool result = fallback;
    if (IsOneOf(word, kYesWords)) result = true;
    if (n > 0) result = true;
    if (IsOneOf(word, kNoWords)) result = false;
    if (n == 0) result = false;
    return result;
}

void ReadControlSettings(const String& fileName) {
    CtlLoad(fileName);
    TextAssign(DoorState.DropFile, CtlGetString("DropFile", DoorState.DropFile));
    DoorState.LockedBaud = CtlGetInt("LockedBaud", DoorState.LockedBaud);
    // The sysop's name, like Port, MaxTime and BBSName below, falls back on a constant, so what
    // DoorState held before is replaced either way.
    TextAssign(DoorState.SysopFirst, CtlGetString("SysopFirst", "Orlo"));
    TextAssign(DoorState.SysopLast, CtlGetString("SysopLast", "Sysop"));
    TextAssign(DoorState.BBSType, CtlGetString("BBSType", DoorState.BBSType));
    DoorState.ComPort = KeepLowBits<std::uint8_t>(CtlGetInt("ComPort", DoorState.ComPort));
    DoorState.Fossil = CtlGetYesNo("FOSSIL", DoorState.Fossil);
    TextAssign(DoorState.Port, CtlGetString("Port", "0"));
    DoorState.Irq = KeepLowBits<std::int16_t>(CtlGetInt("Irq", DoorState.Irq));
    DoorState.MaxTime = KeepLowBits<std::uint16_t>(CtlGetInt("MaxTime", 0));
    TextAssign(DoorState.BBSName, CtlGetString("BBSName", "Orlos BBS!"));
}
