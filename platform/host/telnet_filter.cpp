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
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_IS) TakeTerminal(f, event->ttype.name);
        break;
    case TELNET_EV_SUBNEGOTIATION:
        if (event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(event->sub.buffer);
            f.width = b[0] << 8 | b[1];
            f.height = b[2] << 8 | b[3];
        }
        break;
    default:
        break;
    }
}

// The library says nothing of a refusal that answers its own request (IAC
// WONT while its DO is outstanding), the usual answer of a caller without
// a terminal type: that refusal is spotted in the bytes as they pass.
void SpotTypeRefused(TelnetFilter& f, std::uint8_t b) {
    if (f.refusalAt == 2 && b == TELNET_TELOPT_TTYPE && !f.terminalAnswered) TakeTerminal(f, "");
    if (f.refusalAt == 1) f.refusalAt = b == TELNET_WONT ? 2 : 0;  // IAC IAC is a data byte
    else f.refusalAt = b == TELNET_IAC ? 1 : 0;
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

int TelnetFilterInput(TelnetFilter& f, const std::uint8_t* in, int n, std::uint8_t* data, int room, ByteQueue& reply) {
    f.data = data;
    f.dataCount = 0;
    f.dataRoom = room < n ? room : n;
    f.reply = &reply;
    // The library ends a subnegotiation only on the byte after an IAC, and
    // a COMPRESS2 one makes it inflate whatever it still holds of the call.
    // Each piece handed over ends on such a byte, so nothing is left to
    // inflate; a library that began to decompress is then made afresh.
    int at = 0;
    while (at < n && f.telnet != nullptr) {
        int end = at;
        bool cut = false;
        while (end < n && !cut) {
            cut = f.afterIac;
            SpotTypeRefused(f, in[end]);
            f.afterIac = in[end++] == 0xFF;
        }
        telnet_recv(f.telnet, reinterpret_cast<const char*>(in + at), static_cast<std::size_t>(end - at));
        at = end;
        if (f.compressing) {
            telnet_free(f.telnet);
            f.telnet = telnet_init(kOptions, OnEvent, 0, &f);
            f.compressing = false;
            f.afterIac = false;
        }
    }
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
