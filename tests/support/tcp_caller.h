// A caller on TCP, as a telnet client would be without its negotiation.
#pragma once

#include <string>

// Connects to 127.0.0.1:'port', dialling again until the far side listens;
// the socket, or -1 after 'timeoutMs'.
int DialLoopback(int port, int timeoutMs);
// Reads into 'seen' until it holds 'text', or with an empty 'text' until the
// far side closes; false at the timeout or at a close before the text came.
bool ReadUntil(int fd, std::string& seen, const std::string& text, int timeoutMs);
