// Serves one endpoint from the test as the bus thread would: waits on what
// its pollSet names, calls ready, takes what it receives a byte at a time
// (an 8250's one receive register) and offers it what the test wants sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/endpoint.h"

struct EndpointPump {
    Endpoint* endpoint = nullptr;
    std::string toSend;    // what the UART would transmit, not yet taken
    std::string received;  // what reached the UART
};

// Opens endpoint 'port' with 'open' after setting its options; nullptr when
// the open answered false.
Endpoint* OpenEndpoint(int port, const EndpointOptions& options, const std::function<bool(Endpoint&)>& open);
// One round of the bus: at most 'waitMs' asleep.
void PumpOnce(EndpointPump& pump, int waitMs = 20);
// Pumps until 'done' holds or 'timeoutMs' passed; answers 'done'.
bool PumpUntil(EndpointPump& pump, const std::function<bool()>& done, int timeoutMs = 5000);
bool PumpUntilReceived(EndpointPump& pump, std::size_t bytes, int timeoutMs = 5000);
bool Carrier(Endpoint& e);
// Closes every endpoint, as the door's end does.
void CloseEndpoints();

// Reads what arrives on 'fd' until 'bytes' came or 'timeoutMs' passed.
std::string ReadFor(int fd, std::size_t bytes, int timeoutMs = 5000);
void WriteAll(int fd, const std::string& bytes);
// A TCP port on 127.0.0.1 that nobody listens on just now.
int FreeTcpPort();
