#include "platform/host/telnet_filter.h"

#include <cstddef>
using std::size_t;  // the library's header needs it declared
#include <libtelnet.h>

namespace {

// What the door does: it echoes and never sends go-ahead. It asks the
// client for its terminal type and window size only, and the library
// refuses every option not listed here.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// The terminal type as the caller named it, printable characters only.
void TakeTerminal(TelnetFilter& f, const char* name) {
    int n = 0;
    for (const char* p = name; p != nullptr && *p != '\0' && n < kTelnetTerminalMax; ++p)
        if (*p > ' ' && *p < 0x7F) f.terminal[n++] = *p;
    f.terminal[n] = '\0';
    f.terminalAnswered = true;
}

// What the caller says of its terminal.
void TakeTerminalNews(TelnetFilter& f, telnet_t* telnet, const telnet_event_t* event) {
    switch (event->type) {
    case TELNET_EV_WILL:
        if (event->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet);
        break;
    case TELNET_EV_WONT:
        if (event->neg.telopt == TELNET_TELOPT_TTYPE) TakeTerminal(f, "");
        if (event->neg.telopt == TELNET_TELOPT_NAWS) f.sizeAnswered = true;
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_IS) TakeTerminal(f, event->ttype.name);
        break;
    case TELNET_EV_SUBNEGOTIATION:
        if (event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(event->sub.buffer);
            f.width = b[0] << 8 | b[1];
            f.height = b[2] << 8 | b[3];
            f.sizeAnswered = true;
        }
        break;
    default:
        break;
    }
}

// Keeps the caller's data, turning CR LF and CR NUL into CR.
void TakeData(TelnetFilter& f, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        bool drop = f.afterCr && (b == '\n' || b == 0);
        f.afterCr = b == '\r';
        if (!drop && f.dataCount < f.dataRoom) f.data[f.dataCount++] = b;
    }
}

void OnEvent(telnet_t* telnet, telnet_event_t* event, void* user) {
    TelnetFilter& f = *static_cast<TelnetFilter*>(user);
    TakeTerminalNews(f, telnet, event);
    switch (event->type) {
    case TELNET_EV_DATA:
        if (f.data != nullptr) TakeData(f, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        // Whole or not at all: a cut reply would make the door's next byte
        // its option. A caller who floods negotiation and reads nothing
        // loses the answers that find no room.
        if (f.reply != nullptr && QueueRoom(*f.reply) >= static_cast<int>(event->data.size))
            QueuePush(*f.reply, reinterpret_cast<const std::uint8_t*>(event->data.buffer),
                      static_cast<int>(event->data.size));
        break;
    case TELNET_EV_COMPRESS:
        if (event->compress.state != 0) f.compressing = true;
        break;
    default:  // negotiation results and subnegotiations: nothing for the door
        break;
    }
}

constexpr std::uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kDont = 0xFE;

// Bytes of data and commands gathered for the library.
constexpr int kRunBytes = 512;
struct Run {
    std::uint8_t bytes[kRunBytes];
    int count = 0;
};

// Hands 'n' bytes to the library. A COMPRESS2 start makes it inflate
// whatever it still holds of the call; only a whole subnegotiation, alone
// in its call, can start it, so nothing is left to inflate, and a library
// that began to decompress is made afresh.
void Feed(TelnetFilter& f, const std::uint8_t* bytes, int n) {
    if (n <= 0 || f.telnet == nullptr) return;
    telnet_recv(f.telnet, reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    if (f.compressing) {
        telnet_free(f.telnet);
        f.telnet = telnet_init(kOptions, OnEvent, 0, &f);
        f.compressing = false;
    }
}

void RunFlush(TelnetFilter& f, Run& r) {
    Feed(f, r.bytes, r.count);
    r.count = 0;
}

void RunPush(TelnetFilter& f, Run& r, const std::uint8_t* bytes, int n) {
    if (r.count + n > kRunBytes) RunFlush(f, r);
    for (int i = 0; i < n; ++i) r.bytes[r.count++] = bytes[i];
}

// The subnegotiation as the library gets it: its first bytes only, 0xFF
// doubled again, between IAC SB and IAC SE.
void FeedSubnegotiation(TelnetFilter& f) {
    std::uint8_t wire[3 + 2 * kTelnetSubKept + 2] = {kIac, kSb, f.subOption};
    int n = 3;
    for (int i = 0; i < f.subCount; ++i) {
        if (f.sub[i] == kIac) wire[n++] = kIac;
        wire[n++] = f.sub[i];
    }
    wire[n++] = kIac;
    wire[n++] = kSe;
    Feed(f, wire, n);
    f.subCount = 0;
}

void Keep(TelnetFilter& f, std::uint8_t b) {
    if (f.subCount < kTelnetSubKept) f.sub[f.subCount++] = b;
}

bool InSubnegotiation(const TelnetFilter& f) {
    return f.wire == kWireSubOption || f.wire == kWireSub || f.wire == kWireSubIac;
}

// One byte from the caller. Subnegotiations are gathered here rather than
// by the library, which lets the surplus of a long one through as data and
// waits for the end of one without bound.
void TakeByte(TelnetFilter& f, Run& r, std::uint8_t b, std::int64_t nowMs) {
    if (InSubnegotiation(f) && nowMs - f.subSinceMs > kTelnetSubLongestMs) {
        f.wire = kWireData;
        f.subCount = 0;
    }
    switch (f.wire) {
    case kWireData:
        if (b == kIac) {
            f.wire = kWireIac;
        } else {
            RunPush(f, r, &b, 1);
        }
        break;
    case kWireIac:
        if (b == kSb) {
            f.wire = kWireSubOption;
            f.subSinceMs = nowMs;
            f.subCount = 0;
            break;
        }
        {
            const std::uint8_t command[2] = {kIac, b};
            RunPush(f, r, command, 2);
        }
        f.wire = b >= kWill && b <= kDont ? kWireOption : kWireData;
        break;
    case kWireOption:
        RunPush(f, r, &b, 1);
        f.wire = kWireData;
        break;
    case kWireSubOption:
        f.subOption = b;
        f.wire = kWireSub;
        break;
    case kWireSub:
        if (b == kIac) {
            f.wire = kWireSubIac;
        } else {
            Keep(f, b);
        }
        break;
    case kWireSubIac:
        if (b == kIac) {
            Keep(f, b);
            f.wire = kWireSub;
            break;
        }
        // IAC SE ends it; any other command ends it too and is taken as one.
        RunFlush(f, r);
        FeedSubnegotiation(f);
        f.wire = kWireIac;
        if (b == kSe) {
            f.wire = kWireData;
        } else {
            TakeByte(f, r, b, nowMs);
        }
        break;
    }
}

}  // namespace

bool TelnetFilterStart(TelnetFilter& f, ByteQueue& reply) {
    f = TelnetFilter();
    f.telnet = telnet_init(kOptions, OnEvent, 0, &f);
    if (f.telnet == nullptr) return false;
    f.reply = &reply;
    telnet_negotiate(f.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(f.telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(f.telnet, TELNET_DO, TELNET_TELOPT_TTYPE);
    telnet_negotiate(f.telnet, TELNET_DO, TELNET_TELOPT_NAWS);
    f.reply = nullptr;
    return true;
}

int TelnetFilterInput(TelnetFilter& f, const std::uint8_t* in, int n, std::int64_t nowMs, std::uint8_t* data, int room,
                      ByteQueue& reply) {
    f.data = data;
    f.dataCount = 0;
    f.dataRoom = room < n ? room : n;
    f.reply = &reply;
    Run run;
    for (int i = 0; i < n && f.telnet != nullptr; ++i) TakeByte(f, run, in[i], nowMs);
    RunFlush(f, run);
    f.data = nullptr;
    f.reply = nullptr;
    return f.dataCount;
}

bool TelnetFilterOutput(TelnetFilter& f, const std::uint8_t* in, int n, ByteQueue& out) {
    if (QueueRoom(out) < 2 * n) return false;
    f.reply = &out;
    telnet_send(f.telnet, reinterpret_cast<const char*>(in), static_cast<std::size_t>(n));
    f.reply = nullptr;
    return true;
}

void TelnetFilterStop(TelnetFilter& f) {
    if (f.telnet != nullptr) telnet_free(f.telnet);
    f = TelnetFilter();
}
