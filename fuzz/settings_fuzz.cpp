// The settings on any value and any name: a value is taken exactly when it
// is usable under the one rule (blanks around ignored, decimal only), every
// unusable value warns on one line, and no warning carries a control byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "platform/host/settings.h"

namespace {

constexpr std::size_t kValueMax = 200;
constexpr long kHeapHigh = 64L * 1024 * 1024;
constexpr long kHeapDefault = 655360;
constexpr double kRateHigh = 100000.0;
const char* const kHosts[] = {"dos", "os2", "windows", "desqview", nullptr};

// The environment strings, in buffers of their own: putenv keeps the pointer,
// where setenv would keep a copy of every value for the life of the process.
char gValueEntry[kValueMax + 64];
char gNameEntry[kValueMax + 64];

void SetValue(const char* variable, const std::string& value) {
    std::snprintf(gValueEntry, sizeof gValueEntry, "%s=%s", variable, value.c_str());
    putenv(gValueEntry);
}

std::string Trimmed(const std::string& v) {
    std::size_t b = v.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    std::size_t e = v.find_last_not_of(" \t");
    return v.substr(b, e - b + 1);
}

bool AllDigits(const std::string& s, std::size_t from) {
    if (from >= s.size()) return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// What the settings wrote to stderr during one reading: descriptor 2 goes
// to a scratch file meanwhile, so that libFuzzer's own reports still reach
// the real stderr.
int gSavedStderr = -1;
int gCaptureFd = -1;

void StartCapture() {
    if (gCaptureFd < 0) {
        std::string path = fuzz::ScratchDir() + "/stderr";
        gCaptureFd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (gCaptureFd < 0) std::abort();
    }
    std::fflush(stderr);
    if (ftruncate(gCaptureFd, 0) != 0 || lseek(gCaptureFd, 0, SEEK_SET) != 0) std::abort();
    gSavedStderr = dup(STDERR_FILENO);
    dup2(gCaptureFd, STDERR_FILENO);
}

std::string EndCapture() {
    std::fflush(stderr);
    dup2(gSavedStderr, STDERR_FILENO);
    close(gSavedStderr);
    std::string out;
    lseek(gCaptureFd, 0, SEEK_SET);
    char buf[512];
    ssize_t n;
    while ((n = read(gCaptureFd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// One line or none, as 'warned' says, and nothing a terminal would act on.
void CheckWarning(const std::string& text, bool warned) {
    std::size_t lines = 0;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\n') ++lines;
        else if (b < 0x20 || b == 0x7F) std::abort();
    }
    if (lines != (warned ? 1u : 0u)) std::abort();
    if (warned && text.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t end = 1;
    while (end < size && data[end] != 0 && end <= kValueMax) ++end;
    std::string value(reinterpret_cast<const char*>(data + 1), end - 1);
    std::string name(reinterpret_cast<const char*>(data + end), size - end);
    std::string t = Trimmed(value);

    StartCapture();
    switch (data[0] % 4) {
        case 0: {
            SetValue("DOORKIT_HEAP", value);
            long n = SettingNumber("HEAP", 0, kHeapHigh, kHeapDefault);
            std::size_t from = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
            bool usable = AllDigits(t, from) && t.size() - from <= 18 && std::strtol(t.c_str(), nullptr, 10) <= kHeapHigh &&
                          std::strtol(t.c_str(), nullptr, 10) >= 0;
            if (n != (usable ? std::strtol(t.c_str(), nullptr, 10) : kHeapDefault)) std::abort();
            CheckWarning(EndCapture(), !usable);
            unsetenv("DOORKIT_HEAP");
            break;
        }
        case 1: {
            SetValue("DOORKIT_CLOCK_RATE", value);
            double r = SettingRate("CLOCK_RATE", kRateHigh, 1.0);
            bool form = t.find_first_not_of("0123456789.") == std::string::npos && t.find_first_of("0123456789") != std::string::npos &&
                        t.find('.') == t.rfind('.');
            double expected = form ? std::strtod(t.c_str(), nullptr) : 0.0;
            bool usable = form && expected > 0.0 && expected <= kRateHigh;
            if (r != (usable ? expected : 1.0)) std::abort();
            CheckWarning(EndCapture(), !usable);
            unsetenv("DOORKIT_CLOCK_RATE");
            break;
        }
        case 2: {
            SetValue("DOORKIT_HOST", value);
            const char* chosen = SettingChoice("HOST", kHosts, "dos");
            bool usable = false;
            for (const char* const* h = kHosts; *h != nullptr; ++h) usable = usable || t == *h;
            if (usable ? t != chosen : std::strcmp(chosen, "dos") != 0) std::abort();
            CheckWarning(EndCapture(), !usable);
            unsetenv("DOORKIT_HOST");
            break;
        }
        default: {
            SetValue("DOORKIT_COM1", value);
            const char* text = SettingText("COM1");
            if (t.empty() ? text != nullptr : (text == nullptr || t != text)) std::abort();
            CheckWarning(EndCapture(), t.empty());
            unsetenv("DOORKIT_COM1");
            // A name that is no setting warns on one line whatever it holds.
            std::string full = "DOORKIT_" + name.substr(0, kValueMax);
            if (name.empty() || full.find('=') != std::string::npos || full.find('\0') != std::string::npos) break;
            std::snprintf(gNameEntry, sizeof gNameEntry, "%s=1", full.c_str());
            if (putenv(gNameEntry) != 0) break;
            StartCapture();
            SettingsCheck();
            std::string warned = EndCapture();
            unsetenv(full.c_str());
            CheckWarning(warned, warned.find(" is not a setting; ignored\n") != std::string::npos);
            break;
        }
    }
    return 0;
}
