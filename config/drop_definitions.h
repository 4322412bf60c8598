// The drop-file definitions (DROP.INI): per BBS type, which drop-file line
// holds which field, and the drop file's name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"

// Lookups compare at most this many characters of a section or key name.
constexpr int kDefNameMax = 32;

// Results of DefLoad.
enum DefLoadResult : std::uint8_t {
    kDefLoaded = 0,
    kDefNoFile = 1,
    kDefMemoryShort = 2,
};

// One definition; the characters of its section, key and value follow the
// record in one heap block, in that order. The store holds them newest first.
struct DefEntry {
    DefEntry* next;
    std::uint8_t sectionLength;
    std::uint8_t keyLength;
    std::uint8_t valueLength;
};

// Empties the store without giving its memory back and forgets the current
// section (start-up, and tests that reset the heap afterwards).
void DefReset();
// Adds the named file's definitions to the store; one of DefLoadResult.
// With a section named, only that section's definitions are stored, and
// the others are read past.
std::uint8_t DefLoad(const String& fileName, const String& keep = String());
// After a load cut short: the bytes the definitions not stored asked for.
std::size_t DefMissingBytes();
// The value of the newest definition of the key in the section, else the
// default upper-cased.
String DefGetString(const String& section, const String& key, const String& fallback);
// The value as a number (-1 when it is none), else the default.
std::int32_t DefGetInt(const String& section, const String& key, std::int32_t fallback);
// Gives every definition's memory back and leaves the store empty.
void DefFree();

// The memory one definition is taken to need: g(k + 1) + g(v + 1) + 32.
std::size_t DefEntryNeed(int keyLength, int valueLength);

template <int N>
String DefGetString(const Text<N>& section, const char* key, const char* fallback) {
    return DefGetString(MakeText(section.chars, section.length), MakeText(key), MakeText(fallback));
}
template <int N>
std::int32_t DefGetInt(const Text<N>& section, const char* key, std::int32_t fallback) {
    return DefGetInt(MakeText(section.chars, section.length), MakeText(key), fallback);
}
