// The platform's settings: environment variables named DOORKIT_*.
#pragma once

#include <string>

// Warns on stderr, one line each, about DOORKIT_* names that are no setting.
// Each setting warns about an unusable value when it is read; all are read
// at platform start, before the screen opens.
void SettingsCheck();

// Every value is read the same way: surrounding blanks are ignored, numbers
// are decimal only, and a value that is set but empty warns like any other
// unusable value.

// The value of DOORKIT_<name> without surrounding blanks; nullptr when unset
// or empty.
const char* SettingText(const char* name);
// The value of DOORKIT_<name> when it is one of 'choices' (a null-ended
// list), else 'fallback'.
const char* SettingChoice(const char* name, const char* const* choices, const char* fallback);
// The one of 'choices' DOORKIT_<name> names, without a word on stderr;
// nullptr when it is unset or names none (SettingChoice says why).
const char* SettingChosen(const char* name, const char* const* choices);
// DOORKIT_<name> as a whole number in [low, high], else 'fallback'.
long SettingNumber(const char* name, long low, long high, long fallback);
// DOORKIT_<name> as a positive real number up to 'high', else 'fallback'.
double SettingRate(const char* name, double high, double fallback);
// 'text' as a warning may show it: control bytes in caret form (ESC is ^[).
std::string SettingShown(const char* text);
