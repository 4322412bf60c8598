#include "platform/host/settings.h"
#include "platform/host/kit_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kPrefix = "DOORKIT_";
constexpr std::size_t kPrefixLength = 8;
// A value longer than this is no usable value of any setting.
constexpr std::size_t kValueMax = 4095;
// Digits a whole number may have before it cannot fit a long anyway.
constexpr int kNumberDigitsMax = 18;

// Every setting the platform reads; a name not listed here is a typo.
constexpr const char* kKnownSettings[] = {
    "CONSOLE", "CLOCK_RATE", "HEAP", "HOST", "FOSSIL", "LOG",
    "COM1", "COM1_IRQ", "COM1_TELNET", "COM1_CHARSET", "COM1_PACE", "COM1_DEL",
    "COM2", "COM2_IRQ", "COM2_TELNET", "COM2_CHARSET", "COM2_PACE", "COM2_DEL",
    "COM3", "COM3_IRQ", "COM3_TELNET", "COM3_CHARSET", "COM3_PACE", "COM3_DEL",
    "COM4", "COM4_IRQ", "COM4_TELNET", "COM4_CHARSET", "COM4_PACE", "COM4_DEL",
};
constexpr int kKnownCount = static_cast<int>(sizeof kKnownSettings / sizeof kKnownSettings[0]);

// The trimmed values handed out, one slot per setting so that each stays
// valid for the whole run.
std::string gValues[kKnownCount + 1];

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int SlotOf(const char* name) {
    for (int i = 0; i < kKnownCount; ++i)
        if (std::strcmp(kKnownSettings[i], name) == 0) return i;
    return kKnownCount;
}

void Warn(const char* name, const char* value, const char* fallbackText) {
    KitWarn("DOORKIT_%s=\"%s\" is not usable; %s%s", SettingShown(name).c_str(),
            SettingShown(value).c_str(), fallbackText != nullptr ? "using " : "ignored",
            fallbackText != nullptr ? fallbackText : "");
}

// The raw value of DOORKIT_<name>; nullptr when unset.
const char* Raw(const char* name) {
    std::string full = std::string(kPrefix) + name;
    return std::getenv(full.c_str());
}

// Where 'raw' begins and ends without its surrounding blanks.
void Trim(const char* raw, std::size_t* begin, std::size_t* end) {
    *begin = 0;
    *end = std::strlen(raw);
    while (*begin < *end && IsBlank(raw[*begin])) ++*begin;
    while (*end > *begin && IsBlank(raw[*end - 1])) --*end;
}

// The value without its surrounding blanks; nullptr when unset. A value
// that is set but empty or too long warns and counts as unset, so that every
// setting treats a mistyped assignment the same way.
const char* Lookup(const char* name, const char* fallbackText) {
    const char* raw = Raw(name);
    if (raw == nullptr) return nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    Trim(raw, &begin, &end);
    if (begin == end || end - begin > kValueMax) {
        Warn(name, raw, fallbackText);
        return nullptr;
    }
    std::string& slot = gValues[SlotOf(name)];
    slot.assign(raw + begin, end - begin);
    return slot.c_str();
}

// A decimal whole number: an optional sign, then digits only.
bool ParseWhole(const char* v, long* out) {
    const char* p = v;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!IsDigit(*p)) return false;
    long n = 0;
    int digits = 0;
    for (; IsDigit(*p); ++p) {
        if (++digits > kNumberDigitsMax) return false;
        n = n * 10 + (*p - '0');
    }
    if (*p != '\0') return false;
    *out = negative ? -n : n;
    return true;
}

// A decimal real number: digits with at most one point, no sign, no
// exponent, at least one digit. The form is checked first so that strtod
// sees nothing of its hexadecimal, infinity or exponent forms.
bool ParseDecimal(const char* v, double* out) {
    bool point = false;
    bool digit = false;
    for (const char* p = v; *p != '\0'; ++p) {
        if (*p == '.' && !point) point = true;
        else if (IsDigit(*p)) digit = true;
        else return false;
    }
    if (!digit) return false;
    *out = std::strtod(v, nullptr);
    return true;
}

}  // namespace

std::string SettingShown(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            out += '^';
            out += static_cast<char>(c ^ 0x40);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const char* SettingText(const char* name) { return Lookup(name, nullptr); }

const char* SettingChoice(const char* name, const char* const* choices, const char* fallback) {
    const char* v = Lookup(name, fallback);
    if (v == nullptr) return fallback;
    for (const char* const* c = choices; *c != nullptr; ++c)
        if (std::strcmp(*c, v) == 0) return *c;
    Warn(name, Raw(name), fallback);
    return fallback;
}

const char* SettingChosen(const char* name, const char* const* choices) {
    const char* raw = Raw(name);
    if (raw == nullptr) return nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    Trim(raw, &begin, &end);
    for (const char* const* c = choices; *c != nullptr; ++c)
        if (std::strlen(*c) == end - begin && std::strncmp(*c, raw + begin, end - begin) == 0) return *c;
    return nullptr;
}

long SettingNumber(const char* name, long low, long high, long fallback) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", fallback);
    const char* v = Lookup(name, text);
    if (v == nullptr) return fallback;
    long n = 0;
    if (!ParseWhole(v, &n) || n < low || n > high) {
        Warn(name, Raw(name), text);
        return fallback;
    }
    return n;
}

double SettingRate(const char* name, double high, double fallback) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", fallback);
    const char* v = Lookup(name, text);
    if (v == nullptr) return fallback;
    double r = 0.0;
    if (!ParseDecimal(v, &r) || !(r > 0.0) || r > high) {
        Warn(name, Raw(name), text);
        return fallback;
    }
    return r;
}

void SettingsCheck() {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, kPrefix, kPrefixLength) != 0) continue;
        const char* name = *e + kPrefixLength;
        const char* eq = std::strchr(name, '=');
        std::size_t len = eq != nullptr ? static_cast<std::size_t>(eq - name) : std::strlen(name);
        bool known = false;
        for (const char* k : kKnownSettings)
            if (std::strlen(k) == len && std::strncmp(k, name, len) == 0) known = true;
        if (!known) {
            std::string full(*e, kPrefixLength + len);
            KitWarn("%s is not a setting; ignored", SettingShown(full.c_str()).c_str());
        }
    }
    // The log is read before anything else, by the log itself; an unusable
    // name is warned about here, as any setting's.
    Lookup("LOG", kKitLogDefault);
}
