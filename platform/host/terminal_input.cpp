// The sysop's keys from the terminal, a pipe or a file, through the key
// decoder into the key queue; the idle wait is handed what to watch.
#include "platform/host/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/host/clock.h"
#include "platform/host/idle.h"
#include "platform/host/key_decoder.h"
#include "platform/host/key_queue.h"
#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_restore.h"

namespace {

constexpr int kReadChunk = 256;
// Reads from a terminal per call, so a flood of input cannot hold the door.
constexpr int kTerminalReads = 16;

struct KeyInput {
    int fd = -1;
    bool isTerminal;
    bool keysEnded;
    std::int64_t drawDueMs = -1;  // while the console waits with a drawing held
};

KeyInput gInput;

// The idle wait watches the descriptor, the pending ESC's deadline and a
// held drawing's: handed over whenever one changes.
void HandSources() {
    HostIdleSetSources({gInput.fd, KeyDecoderDueMs(), gInput.drawDueMs});
}

// Decodes bytes that arrived at 'nowMs' into the key queue.
void Decode(const char* bytes, int count, std::int64_t nowMs) {
    std::uint8_t keys[kReadChunk * kKeysPerByteMax];
    while (count > 0) {
        int n = count < kReadChunk ? count : kReadChunk;
        ConsoleKeyPushDecoded(keys, KeyDecoderFeed(bytes, n, nowMs, keys));
        bytes += n;
        count -= n;
    }
}

// No more keys are read from the input descriptor, ever.
void StopInput() {
    gInput.fd = -1;
    gInput.keysEnded = true;
}

// Reads what is there now; at the end of the input no more is read.
void ReadAvailable() {
    char bytes[kReadChunk];
    // A script on a pipe or in a file is read a piece at a time, as keys
    // are typed, so the key queue is not flooded.
    int reads = gInput.isTerminal ? kTerminalReads : 1;
    for (int i = 0; i < reads && gInput.fd >= 0; ++i) {
        pollfd p{gInput.fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if (p.revents & POLLNVAL) {
            StopInput();
            return;
        }
        ssize_t n = read(gInput.fd, bytes, sizeof bytes);
        if (n > 0) {
            Decode(bytes, static_cast<int>(n), ClockSteadyMs());
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            StopInput();  // end of file, or a terminal that hung up
        } else {
            return;
        }
    }
}

// The descriptor taken for keys when it is a pipe or a regular file.
void ReadFrom(int fd) {
    gInput.fd = -1;
    gInput.keysEnded = false;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || isatty(fd)) return;
    if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) return;  // a socket may be the caller's line
    gInput.fd = fd;
    gInput.isTerminal = false;
}

}  // namespace

void TerminalReadKeysFromScreen() {
    gInput.fd = STDIN_FILENO;
    gInput.isTerminal = true;
    gInput.keysEnded = false;
    HandSources();
}

void TerminalStartHeadless() {
    TerminalReadInputFrom(STDIN_FILENO);
    if (gInput.fd < 0 && isatty(STDIN_FILENO) && TerminalKeysTtyTake()) {
        // Read raw from the terminal on stdin, without a screen.
        gInput.fd = STDIN_FILENO;
        gInput.isTerminal = true;
        gInput.keysEnded = false;
    }
    // Nothing to read keys from: none will ever come.
    if (gInput.fd < 0) gInput.keysEnded = true;
    HandSources();
}

void TerminalReadInputFrom(int fd) {
    if (gTerminalKept.screen) return;
    ReadFrom(fd);
    HandSources();
}

int TerminalInputFd() { return gInput.fd; }

void TerminalTakeInput() {
    TerminalTakeBack();
    if (gInput.fd >= 0 && HostIdleInputLookDue()) {
        HostIdleNoteInputLook();
        ReadAvailable();
    }
    std::uint8_t keys[kKeysPerByteMax];
    ConsoleKeyPushDecoded(keys, KeyDecoderExpire(ClockSteadyMs(), keys));
    HandSources();
}

void ConsoleInjectInput(const char* bytes, int count) {
    Decode(bytes, count, ClockSteadyMs());
    HandSources();
}

void TerminalWakeForDrawing(std::int64_t dueMs) {
    if (gInput.drawDueMs == dueMs) return;
    gInput.drawDueMs = dueMs;
    HandSources();
}

int TerminalEscapeDelayMs() { return KeyDecoderDelayMs(ClockSteadyMs()); }

bool TerminalKeysEnded() { return gInput.keysEnded && TerminalEscapeDelayMs() < 0; }

void TerminalClose() {
    if (!TerminalCloseScreen()) return;
    gInput.fd = -1;
    HandSources();
}
