// The outside of one COM port of the emulated PC: where the bytes its line
// sends go, where the bytes it receives come from, and its modem lines.
//
// Every kind (none, memory, serial device, TCP listen, TCP connect,
// inherited descriptor, stdio) fills in one EndpointOps table. While the
// door runs, whoever holds the line calls the operations, one at a time:
// the door's thread at its looks, the bus's line thread while the door
// stays away. Opening happens on the main thread at platform start.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>

#include "platform/serial_chips.h"

// Modem lines from the outside, in MSR's bit positions.
constexpr std::uint8_t kLineCts = kMsrCts;
constexpr std::uint8_t kLineDsr = kMsrDsr;
constexpr std::uint8_t kLineRi = kMsrRi;
constexpr std::uint8_t kLineDcd = kMsrDcd;
// Modem control to the outside, in MCR's bit positions.
constexpr std::uint8_t kControlDtr = kMcrDtr;
constexpr std::uint8_t kControlRts = kMcrRts;

constexpr int kEndpointPorts = 4;     // COM1 to COM4
constexpr int kEndpointPollMax = 4;   // descriptors one endpoint may ask to be waited on

struct Endpoint;

struct EndpointOps {
    // Up to 'max' bytes that came from the outside, already decoded (telnet
    // negotiation stripped, the character set turned into the PC's); 0 when
    // none may be taken now (none there, or pacing holds them back).
    int (*receive)(Endpoint& e, std::uint8_t* bytes, int max);
    // Offers bytes for the outside; answers how many it took now. 0 means
    // "full for now": the bus offers them again after the endpoint's
    // descriptors say it can take more.
    int (*send)(Endpoint& e, const std::uint8_t* bytes, int count);
    // CTS, DSR, RI and DCD as the outside holds them now (kLine* bits).
    std::uint8_t (*lines)(Endpoint& e);
    // DTR and RTS as the UART drives them (kControl* bits).
    void (*control)(Endpoint& e, std::uint8_t mcr);
    // The line speed the port was programmed for, in bits per second.
    void (*speed)(Endpoint& e, std::int32_t bitsPerSecond);
    // Fills 'fds' with what a wait on the line must watch for this endpoint
    // (POLLOUT only when 'wantSend'); answers how many were filled.
    int (*pollSet)(Endpoint& e, pollfd* fds, int max, bool wantSend);
    // Called after that wait with the same entries, revents
    // filled in, so that the endpoint can take in what is ready.
    void (*ready)(Endpoint& e, const pollfd* fds, int count);
    // Milliseconds until the endpoint must be asked again although none of
    // its descriptors fired (pacing, a connection being made); -1 for never.
    int (*timeoutMs)(Endpoint& e);
    // Puts back what the endpoint changed outside (a device's settings).
    // Async-signal-safe: it may run inside a signal handler.
    void (*restore)(Endpoint& e);
    // Closes what was opened; main thread, after the bus thread stopped.
    void (*close)(Endpoint& e);
    // How many bytes 'send' would take now, at the least: the line lets the
    // PC's transmitter run ahead of the outside by no more than this.
    int (*sendRoom)(Endpoint& e);
};

// Options of a port's endpoint, from DOORKIT_COMn_TELNET, _CHARSET, _PACE, _DEL.
struct EndpointOptions {
    bool telnet = false;   // speak telnet (the default for listen)
    bool utf8 = false;     // the caller's terminal speaks UTF-8
    bool utf8In = false;   // only the caller's typing is UTF-8 (the BBS converts the output)
    bool anyIn = false;    // the caller's typing is UTF-8 or the PC's own; the output as it is
    bool charsetAuto = false;  // utf8 or cp437 as the caller's terminal type says
    bool delAsBs = false;  // DEL from the caller is Backspace, as modern terminals send it
    bool paceOutput = false;
};

struct Endpoint {
    const EndpointOps* ops = nullptr;  // nullptr: none (no carrier)
    void* state = nullptr;             // the kind's own record
    EndpointOptions options;
    int port = 0;                      // 1 to 4
};

// The endpoint of COM1 to COM4 (port 1 to 4); nullptr for any other port.
Endpoint* EndpointOf(int port);

// A COM port's outside as the settings name it, read once at program
// start into the board: DOORKIT_COMn and the options the sysop chose
// (_TELNET, _CHARSET, _DEL, _PACE); an option left unset (nullptr) takes
// the default of the endpoint's kind, also for a line handed over later.
// An unusable value says so in one line on stderr as it is read.
struct EndpointChoice {
    bool named = false;       // DOORKIT_COMn is set
    std::string value;        // and its value
    const char* telnet = nullptr;   // "0" or "1"
    const char* charset = nullptr;  // "cp437", "utf8", "utf8-in", "any-in" or "auto"
    const char* del = nullptr;      // "bs" or "keep"
    const char* pace = nullptr;     // "0" or "1"
};
EndpointChoice EndpointChoiceFromSettings(int port);

// Opens each port's endpoint as 'lines' name it (kept for a line handed
// over later). An endpoint that cannot be opened says so in one line on
// stderr and the port has no carrier. Runs at platform start, before the
// screen opens; the form without 'lines' reads them from the settings.
void EndpointsStart(const EndpointChoice (&lines)[kEndpointPorts]);
void EndpointsStart();
// Opens 'value' (as DOORKIT_COMn would name it) as COM 'port''s endpoint
// with the options the settings chose at start, telnet by default when
// 'telnet'; answers whether it opened. Main thread, while the bus thread is stopped.
bool EndpointsOpenHandedOver(int port, const char* value, bool telnet);
// Every line still waiting for its caller's terminal type chooses its
// character set now (the door is ending); after the bus thread stopped.
void EndpointsSettleCharsets();
// Runs every endpoint's restore step (async-signal-safe).
void EndpointsRestore();
// Closes every endpoint; after the bus thread has stopped.
void EndpointsClose();
// A hang-up signal: drops the carrier of the stdio or fd endpoint of the
// port the door opened (of every one while the door's start-up has not
// decided) and wakes the bus; answers whether any endpoint took it. A door
// that runs local takes none. Async-signal-safe.
bool EndpointsHangUp();
// The door's start-up decided its port (0: local; -1, at platform start:
// not yet); answers true when the door is local and a hang-up came before,
// so that it must end now.
bool EndpointsNoteDoorPort(int port);
// True when a port's caller is on standard input and output, so that the
// sysop's console must not use them.
bool EndpointsUseStdio();

// The kinds. Each answers false (the endpoint left as none) when it cannot
// be opened, after its one line on stderr.
bool EndpointOpenMemory(Endpoint& e);  // tests attach it through memory_endpoint.h
bool EndpointOpenDevice(Endpoint& e, const char* path);
bool EndpointOpenListen(Endpoint& e, const char* hostPort);
bool EndpointOpenConnect(Endpoint& e, const char* hostPort);
bool EndpointOpenFd(Endpoint& e, int fd);
// Notes which descriptors the door inherited, before the kit opens any of
// its own: fd:N then names only one of those, never one the kit opened.
void EndpointsNoteInherited();
bool EndpointOpenStdio(Endpoint& e);
