// The endpoint of each COM port, chosen by DOORKIT_COMn.
#include "platform/host/endpoint.h"
#include "platform/host/kit_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/settings.h"

namespace {

Endpoint gEndpoints[kEndpointPorts];

// The whole text after 'prefix', or nullptr when 'value' does not start so.
const char* After(const char* value, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return std::strncmp(value, prefix, n) == 0 ? value + n : nullptr;
}

// No address, descriptor or device name holds a control byte; refusing them
// here keeps every later warning that repeats the value free of them too.
bool HasControlByte(const char* value) {
    for (const char* p = value; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
    return false;
}

bool OpenNone(Endpoint&, const char*) { return true; }
bool OpenStdio(Endpoint& e, const char*) { return EndpointOpenStdio(e); }

// A descriptor's number, 0 to 65535, digits only; -1 for anything else.
long FdNumber(const char* rest) {
    char* end = nullptr;
    long fd = std::strtol(rest, &end, 10);
    bool digitsOnly = rest[0] >= '0' && rest[0] <= '9';
    return digitsOnly && end != rest && *end == '\0' && fd >= 0 && fd <= 65535 ? fd : -1;
}

bool IsFdNumber(const char* rest) { return FdNumber(rest) >= 0; }
bool OpenFd(Endpoint& e, const char* rest) { return EndpointOpenFd(e, static_cast<int>(FdNumber(rest))); }

// The endpoint kinds: what a DOORKIT_COMn value starts with, what opens it
// (given the rest; a device its whole path), and the defaults it gives the
// options the sysop left. With telnet the character set is asked of the
// caller's terminal whatever the kind says. Where nobody can ask and a BBS
// may stand between (stdio), the caller's typing is read as UTF-8 or the
// PC's characters alike. DEL stays DEL only on a serial device, whose
// callers' terminals send Backspace as BS.
struct EndpointKind {
    const char* prefix;
    bool whole;        // the value is the prefix alone
    bool keepsPrefix;  // the opener is given the whole value
    bool (*accepts)(const char* rest);  // nullptr: any rest
    bool (*open)(Endpoint& e, const char* rest);
    bool telnet;
    const char* charset;
    const char* del;
};

constexpr EndpointKind kKinds[] = {
    {"none", true, false, nullptr, OpenNone, false, "cp437", "bs"},
    {"stdio", true, false, nullptr, OpenStdio, false, "any-in", "bs"},
    {"listen:", false, false, nullptr, EndpointOpenListen, true, "cp437", "bs"},
    {"connect:", false, false, nullptr, EndpointOpenConnect, false, "cp437", "bs"},
    {"fd:", false, false, IsFdNumber, OpenFd, false, "cp437", "bs"},
    {"/", false, true, nullptr, EndpointOpenDevice, false, "cp437", "keep"},
};

// The kind 'value' names, or nullptr; '*rest' what its opener is given.
const EndpointKind* KindOf(const char* value, const char** rest) {
    if (value == nullptr) return nullptr;
    for (const EndpointKind& k : kKinds) {
        const char* after = After(value, k.prefix);
        if (after == nullptr || (k.whole && *after != '\0')) continue;
        *rest = k.keepsPrefix ? value : after;
        return k.accepts == nullptr || k.accepts(*rest) ? &k : nullptr;
    }
    return nullptr;
}

// The defaults of the options the sysop left, for a line of 'kind' (nullptr:
// none) with or without telnet; a line a drop file handed over reads its
// caller's typing as UTF-8 or the PC's characters alike, as stdio does.
const char* DefaultCharset(const EndpointKind* kind, bool telnet, bool handedOver) {
    if (telnet) return "auto";
    if (handedOver) return "any-in";
    return kind != nullptr ? kind->charset : "cp437";
}
const char* DefaultDel(const EndpointKind* kind) { return kind != nullptr ? kind->del : "bs"; }

bool OpenByValue(Endpoint& e, const char* value) {
    const char* rest = nullptr;
    const EndpointKind* kind = HasControlByte(value) ? nullptr : KindOf(value, &rest);
    // A kind's opener says itself what failed.
    if (kind != nullptr) return kind->open(e, rest);
    KitWarn("DOORKIT_COM%d=\"%s\" is no endpoint (none, stdio, listen:HOST:PORT, "
            "connect:HOST:PORT, fd:N or a device path); the port has no carrier", e.port,
            SettingShown(value).c_str());
    return false;
}

}  // namespace

Endpoint* EndpointOf(int port) { return port >= 1 && port <= kEndpointPorts ? &gEndpoints[port - 1] : nullptr; }

namespace {

constexpr const char* kOnOff[] = {"0", "1", nullptr};
constexpr const char* kCharsets[] = {"cp437", "utf8", "utf8-in", "any-in", "auto", nullptr};
constexpr const char* kDelChoices[] = {"bs", "keep", nullptr};

// What the settings chose, kept from program start for a line handed over
// later.
EndpointChoice gChoices[kEndpointPorts];

// Reads one option: a word on stderr about an unusable value, with the
// default the endpoint named at start would take; then what the sysop chose.
const char* ReadChoice(int port, const char* option, const char* const* choices, const char* startDefault) {
    char name[32];
    std::snprintf(name, sizeof name, "COM%d_%s", port, option);
    SettingChoice(name, choices, startDefault);
    return SettingChosen(name, choices);
}

bool IsOn(const char* choice, bool otherwise) { return choice != nullptr ? std::strcmp(choice, "1") == 0 : otherwise; }

// Opens 'value' (nullptr: none) as the port's endpoint, with the options
// the settings chose and, for those they left, the defaults of its kind;
// 'telnet' overrides the kind's (a line handed over says whether it speaks
// telnet). The log names the line and its character set.
void OpenPort(int port, const char* value, const bool* telnet) {
    const EndpointChoice& c = gChoices[port - 1];
    Endpoint& e = gEndpoints[port - 1];
    e = Endpoint();
    e.port = port;
    const char* rest = nullptr;
    const EndpointKind* kind = KindOf(value, &rest);
    bool telnetByDefault = telnet != nullptr ? *telnet : kind != nullptr && kind->telnet;
    e.options.telnet = IsOn(c.telnet, telnetByDefault);
    const char* charset = c.charset != nullptr ? c.charset : DefaultCharset(kind, e.options.telnet, telnet != nullptr);
    e.options.utf8 = std::strcmp(charset, "utf8") == 0;
    e.options.utf8In = std::strcmp(charset, "utf8-in") == 0;
    e.options.anyIn = std::strcmp(charset, "any-in") == 0;
    e.options.charsetAuto = std::strcmp(charset, "auto") == 0;
    const char* del = c.del != nullptr ? c.del : DefaultDel(kind);
    e.options.delAsBs = std::strcmp(del, "bs") == 0;
    e.options.paceOutput = IsOn(c.pace, false);
    if (value == nullptr) return;
    if (!OpenByValue(e, value)) {
        EndpointOptions options = e.options;
        e = Endpoint();
        e.port = port;
        e.options = options;
        return;
    }
    if (e.ops == nullptr) return;  // none
    // An automatic choice is noted once the caller's terminal answered.
    if (e.options.charsetAuto)
        KitNote("COM%d is %s, charset auto, DEL %s", port, value, del);
    else
        KitNote("COM%d is %s, charset %s, DEL %s", port, value, charset, del);
}

}  // namespace

EndpointChoice EndpointChoiceFromSettings(int port) {
    EndpointChoice c;
    char name[32];
    std::snprintf(name, sizeof name, "COM%d", port);
    const char* value = SettingText(name);
    c.named = value != nullptr;
    if (c.named) c.value = value;
    // The defaults below only word the warnings as the endpoint named here
    // would take them.
    const char* rest = nullptr;
    const EndpointKind* kind = KindOf(value, &rest);
    bool telnet = kind != nullptr && kind->telnet;
    c.telnet = ReadChoice(port, "TELNET", kOnOff, telnet ? "1" : "0");
    telnet = IsOn(c.telnet, telnet);
    c.charset = ReadChoice(port, "CHARSET", kCharsets, DefaultCharset(kind, telnet, false));
    c.del = ReadChoice(port, "DEL", kDelChoices, DefaultDel(kind));
    c.pace = ReadChoice(port, "PACE", kOnOff, "0");
    return c;
}

void EndpointsStart(const EndpointChoice (&lines)[kEndpointPorts]) {
    EndpointsNoteDoorPort(-1);
    for (int port = 1; port <= kEndpointPorts; ++port) {
        gChoices[port - 1] = lines[port - 1];
        const EndpointChoice& c = gChoices[port - 1];
        OpenPort(port, c.named ? c.value.c_str() : nullptr, nullptr);
    }
}

void EndpointsStart() {
    EndpointChoice lines[kEndpointPorts];
    for (int port = 1; port <= kEndpointPorts; ++port) lines[port - 1] = EndpointChoiceFromSettings(port);
    EndpointsStart(lines);
}

bool EndpointsOpenHandedOver(int port, const char* value, bool telnet) {
    if (port < 1 || port > kEndpointPorts) return false;
    Endpoint& e = gEndpoints[port - 1];
    if (e.ops != nullptr && e.ops->close != nullptr) e.ops->close(e);
    OpenPort(port, value, &telnet);
    return gEndpoints[port - 1].ops != nullptr;
}

void EndpointsRestore() {
    for (Endpoint& e : gEndpoints)
        if (e.ops != nullptr && e.ops->restore != nullptr) e.ops->restore(e);
}

void EndpointsClose() {
    for (Endpoint& e : gEndpoints) {
        if (e.ops != nullptr && e.ops->close != nullptr) e.ops->close(e);
        int port = e.port;
        e = Endpoint();
        e.port = port;
    }
}
