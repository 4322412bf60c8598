// What the connect: and listen: kinds share: the addresses a HOST:PORT
// names, and a connected socket made the port's line.
#pragma once

#include <netdb.h>

#include "platform/host/endpoint.h"

// The addresses of 'hostPort' to connect to, or with 'passive' to listen
// on; nullptr, after the port's warning, when it is no HOST:PORT or names
// none. 'kind' ("connect" or "listen") and 'doing' ("connect to" or
// "listen on") word the warning; '*anyHost' (when given) says whether it
// names no host.
addrinfo* SocketLineAddresses(const Endpoint& e, const char* kind, const char* doing, const char* hostPort,
                              bool passive, bool* anyHost = nullptr);
// A connected socket as the port's line, a key's echo sent at once; the
// socket is closed when the line cannot start.
bool SocketLineStart(Endpoint& e, int fd);
