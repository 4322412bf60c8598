#include "platform/host/telnet_filter.h"

#include <cstddef>
using std::size_t;  // the library's header needs it declared
#include <libtelnet.h>

namespace {

// What the door does: it echoes and never sends go-ahead. It asks nothing
// of the client, and the library refuses every option not listed here.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// Keeps the caller's data, turning CR LF and CR NUL into CR.
void TakeData(TelnetFilter& f, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        bool drop = f.afterCr && (b == '\n' || b == 0);
        f.afterCr = b == '\r';
        if (!drop && f.dataCount < f.dataRoom) f.data[f.dataCount++] = b;
    }
}

void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
    TelnetFilter& f = *static_cast<TelnetFilter*>(user);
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
