#include "config/drop_definitions.h"

#include <new>

#include "base/helpers.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

// Below this largest free block each definition is first weighed against it.
constexpr std::size_t kLowMemoryBytes = 300;

DefEntry* gDefHead = nullptr;
// The section of the last header read; it carries over into a later DefLoad.
String gDefSection;
std::size_t gDefMissing = 0;

char* EntryChars(DefEntry* e) { return reinterpret_cast<char*>(e + 1); }
const char* EntryChars(const DefEntry* e) { return reinterpret_cast<const char*>(e + 1); }

// n with its four low bits cleared, plus one paragraph.
constexpr std::size_t Paragraphs(int n) { return (static_cast<std::size_t>(n) & ~std::size_t{15}) + 16; }

String StripLeading(const String& t, char ch) {
    int i = 0;
    while (i < t.length && t.chars[i] == ch) ++i;
    return TextSlice(t, i);
}

String StripTrailing(const String& t, char ch) {
    String out = t;
    while (out.length > 0 && out.chars[out.length - 1] == ch) --out.length;
    return out;
}

// Puts a definition at the front of the store; false when memory ran out.
bool AddEntry(const String& section, const String& key, const String& value) {
    std::size_t bytes = sizeof(DefEntry) + section.length + key.length + value.length;
    void* block = HeapAlloc(bytes);
    if (block == nullptr) return false;
    DefEntry* e = new (block) DefEntry{gDefHead, section.length, key.length, value.length};
    char* out = EntryChars(e);
    for (int i = 0; i < section.length; ++i) *out++ = section.chars[i];
    for (int i = 0; i < key.length; ++i) *out++ = key.chars[i];
    for (int i = 0; i < value.length; ++i) *out++ = value.chars[i];
    gDefHead = e;
    return true;
}

// The newest definition of the key in the section, or nullptr.
const DefEntry* FindEntry(const String& section, const String& key) {
    String s = UpperText(TextSlice(section, 0, kDefNameMax));
    String k = UpperText(TextSlice(key, 0, kDefNameMax));
    for (const DefEntry* e = gDefHead; e != nullptr; e = e->next) {
        const char* chars = EntryChars(e);
        if (TextEquals(MakeText(chars, e->sectionLength), s) &&
            TextEquals(MakeText(chars + e->sectionLength, e->keyLength), k))
            return e;
    }
    return nullptr;
}

String EntryValue(const DefEntry* e) { return MakeText(EntryChars(e) + e->sectionLength + e->keyLength, e->valueLength); }

}  // namespace

std::size_t DefEntryNeed(int keyLength, int valueLength) {
    return Paragraphs(keyLength + 1) + Paragraphs(valueLength + 1) + 32;
}

void DefReset() {
    gDefHead = nullptr;
    TextClear(gDefSection);
}

std::size_t DefMissingBytes() { return gDefMissing; }

std::uint8_t DefLoad(const String& fileName, const String& keep) {
    gDefMissing = 0;
    TextFile file;
    if (!TextFileOpen(file, fileName)) return kDefNoFile;
    String& section = gDefSection;
    // Compared as a lookup compares it.
    String wanted = UpperText(TextSlice(keep, 0, kDefNameMax));
    std::uint8_t result = kDefLoaded;
    while (!TextFileEnd(file)) {
        String line = StripLeading(StripLeading(TextFileReadLine(file), ' '), '\t');
        if (line.length == 0 || line.chars[0] == '#' || line.chars[0] == ';') continue;
        if (line.chars[0] == '[') {
            // The last character goes whatever it is: "[X] " names "X]".
            section = TextSlice(UpperText(line), 1, line.length - 2);
            continue;
        }
        String key;
        String value;
        int eq = TextFind(line, '=');
        if (eq >= 0) {
            key = UpperText(StripTrailing(StripTrailing(TextSlice(line, 0, eq), ' '), '\t'));
            value = TextSlice(line, eq + 1);
            value = StripLeading(StripLeading(value, ' '), '\t');
            value = StripTrailing(StripTrailing(value, ' '), '\t');
        }
        if (wanted.length > 0 && !TextEquals(section, wanted)) continue;
        // Nothing asks for an empty section, so its definitions are not kept.
        bool defines = key.length > 0 && value.length > 0 && section.length > 0;
        std::size_t bytes = defines ? sizeof(DefEntry) + section.length + key.length + value.length : 0;
        // Once short, the rest is read on only to say how much it needed.
        if (result == kDefMemoryShort) {
            gDefMissing += bytes;
            continue;
        }
        std::size_t largest = HeapMaxAvail();
        bool refused = largest < kLowMemoryBytes && largest < DefEntryNeed(key.length, value.length);
        if (refused || (defines && !AddEntry(section, key, value))) {
            result = kDefMemoryShort;
            gDefMissing += bytes;
        }
    }
    TextFileClose(file);
    return result;
}

String DefGetString(const String& section, const String& key, const String& fallback) {
    const DefEntry* e = FindEntry(section, key);
    return e != nullptr ? EntryValue(e) : UpperText(fallback);
}

std::int32_t DefGetInt(const String& section, const String& key, std::int32_t fallback) {
    const DefEntry* e = FindEntry(section, key);
    return e != nullptr ? TextToInt(EntryValue(e)) : fallback;
}

void DefFree() {
    while (gDefHead != nullptr) {
        DefEntry* next = gDefHead->next;
        HeapFree(gDefHead);
        gDefHead = next;
    }
}
