// The control file: the sysop's key and value lines, read once into a store
// that lives to the end of the program.
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr int kCtlKeyMax = 40;
constexpr int kCtlValueMax = 80;

// One line of the control file; the store holds them newest first.
struct CtlEntry {
    CtlEntry* next;
    Text<kCtlKeyMax> key;  // upper-cased
    Text<kCtlValueMax> value;
};

// Empties the store without giving its memory back (start-up, and tests
// that reset the heap afterwards).
void CtlReset();
// Fills the store from the named file, unless it already holds entries.
void CtlLoad(const String& fileName);
// The value of the newest entry for the key (any case), else the default.
String CtlGetString(const String& key, const String& fallback);
// The value as a number; a missing key, a non-number and -1 give the default.
std::int32_t CtlGetInt(const String& key, std::int32_t fallback);
// 1 or 0 from a yes/no word or a number; anything else gives the default.
bool CtlGetYesNo(const String& key, bool fallback);
// Loads the control file and copies the door's eleven settings into DoorState.
void ReadControlSettings(const String& fileName);

template <int N>
String CtlGetString(const char* key, const Text<N>& fallback) {
    return CtlGetString(MakeText(key), MakeText(fallback.chars, fallback.length));
}
inline String CtlGetString(const char* key, const char* fallback) {
    return CtlGetString(MakeText(key), MakeText(fallback));
}
inline std::int32_t CtlGetInt(const char* key, std::int32_t fallback) { return CtlGetInt(MakeText(key), fallback); }
inline bool CtlGetYesNo(const char* key, bool fallback) { return CtlGetYesNo(MakeText(key), fallback); }
