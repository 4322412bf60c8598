// HOST:PORT texts of the listen and connect endpoints, resolved.
#pragma once

#include <netdb.h>

constexpr int kHostTextMax = 256;
constexpr int kPortTextMax = 16;
constexpr long kPortMax = 65535;

struct HostPort {
    char host[kHostTextMax] = {};  // empty: any address (listen) or this machine (connect)
    char port[kPortTextMax] = {};
};

// Splits "HOST:PORT", "[V6ADDRESS]:PORT" or ":PORT"; false when it is none
// or PORT is not 1 to 65535.
bool ParseHostPort(const char* text, HostPort& out);
// The addresses to try, or nullptr after writing the resolver's reason to
// 'why'. Free the list with freeaddrinfo.
addrinfo* ResolveHostPort(const HostPort& where, bool passive, const char** why);
// The address of a connected or bound socket as "HOST:PORT" (the peer's
// when 'peer').
void SocketAddressText(int fd, bool peer, char* text, int size);
