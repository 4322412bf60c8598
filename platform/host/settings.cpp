#include "platform/host/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kPrefix = "DOORKIT_";

// Every setting the platform reads; a name not listed here is a typo.
constexpr const char* kKnownSettings[] = {
    "CONSOLE", "CLOCK_RATE", "HEAP", "HOST", "FOSSIL",
    "COM1", "COM1_IRQ", "COM1_TELNET", "COM1_CHARSET", "COM1_PACE",
    "COM2", "COM2_IRQ", "COM2_TELNET", "COM2_CHARSET", "COM2_PACE",
    "COM3", "COM3_IRQ", "COM3_TELNET", "COM3_CHARSET", "COM3_PACE",
    "COM4", "COM4_IRQ", "COM4_TELNET", "COM4_CHARSET", "COM4_PACE",
};

void Warn(const char* name, const char* value, const char* fallbackText) {
    std::fprintf(stderr, "doorkit: DOORKIT_%s=\"%s\" is not usable; using %s\n", name, value, fallbackText);
}

const char* Lookup(const char* name) {
    char full[64];
    std::snprintf(full, sizeof full, "%s%s", kPrefix, name);
    const char* v = std::getenv(full);
    return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

}  // namespace

const char* SettingText(const char* name) { return Lookup(name); }

const char* SettingChoice(const char* name, const char* const* choices, const char* fallback) {
    const char* v = Lookup(name);
    if (v == nullptr) return fallback;
    for (const char* const* c = choices; *c != nullptr; ++c)
        if (std::strcmp(*c, v) == 0) return *c;
    Warn(name, v, fallback);
    return fallback;
}

long SettingNumber(const char* name, long low, long high, long fallback) {
    const char* v = Lookup(name);
    if (v == nullptr) return fallback;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 10);
    if (errno != 0 || end == v || *end != '\0' || n < low || n > high) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", fallback);
        Warn(name, v, text);
        return fallback;
    }
    return n;
}

double SettingRate(const char* name, double high, double fallback) {
    const char* v = Lookup(name);
    if (v == nullptr) return fallback;
    char* end = nullptr;
    errno = 0;
    double r = std::strtod(v, &end);
    if (errno != 0 || end == v || *end != '\0' || !(r > 0.0) || r > high) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", fallback);
        Warn(name, v, text);
        return fallback;
    }
    return r;
}

void SettingsCheck() {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, kPrefix, std::strlen(kPrefix)) != 0) continue;
        const char* name = *e + std::strlen(kPrefix);
        const char* eq = std::strchr(name, '=');
        std::size_t len = eq != nullptr ? static_cast<std::size_t>(eq - name) : std::strlen(name);
        bool known = false;
        for (const char* k : kKnownSettings)
            if (std::strlen(k) == len && std::strncmp(k, name, len) == 0) known = true;
        if (!known) std::fprintf(stderr, "doorkit: %.*s is not a setting; ignored\n", static_cast<int>(len + std::strlen(kPrefix)), *e);
    }
}
