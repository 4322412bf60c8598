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
        if (!drop) f.data[f.dataCount++] = b;
    }
}

void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
    TelnetFilter& f = *static_cast<TelnetFilter*>(user);
    switch (event->type) {
    case TELNET_EV_DATA:
        if (f.data != nullptr) TakeData(f, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        if (f.reply != nullptr)
            QueuePush(*f.reply, reinterpret_cast<const std::uint8_t*>(event->data.buffer),
                      static_cast<int>(event->data.size));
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

int TelnetFilterInput(TelnetFilter& f, const std::uint8_t* in, int n, std::uint8_t* data, ByteQueue& reply) {
    f.data = data;
    f.dataCount = 0;
    f.reply = &reply;
    telnet_recv(f.telnet, reinterpret_cast<const char*>(in), static_cast<std::size_t>(n));
    f.data = nullptr;
    f.reply = nullptr;
    return f.dataCount;
}

void TelnetFilterOutput(TelnetFilter& f, const std::uint8_t* in, int n, ByteQueue& out) {
    f.reply = &out;
    telnet_send(f.telnet, reinterpret_cast<const char*>(in), static_cast<std::size_t>(n));
    f.reply = nullptr;
}

void TelnetFilterStop(TelnetFilter& f) {
    if (f.telnet != nullptr) telnet_free(f.telnet);
    f = TelnetFilter();
}
