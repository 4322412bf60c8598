#include "platform/host/endpoint_stream.h"

#include "platform/host/clock.h"
#include "platform/host/endpoint_wake.h"
#include "platform/host/kit_log.h"
#include "platform/host/stream_filters.h"
#include "platform/host/terminal_charset.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// Bytes read from a descriptor in one go.
constexpr int kReadChunk = kStreamInMax;
// How long the end of the door waits for a slow peer to take the rest.
constexpr int kCloseDrainMs = 2000;
constexpr int kCloseDrainStepMs = 50;

StreamState gStreams[kEndpointPorts];

std::int64_t CharNs(std::int32_t bps) {
    if (bps <= 0) bps = kStreamDefaultBps;
    return 1'000'000'000LL * kStreamBitsPerChar / bps;
}

// Characters the pacing clock lets through now, at most 'want'; moves the
// clock on by what it lets through. Credit older than the slack is lost, as
// a line that stood idle carries nothing.
int PaceTake(std::int64_t& next, std::int64_t charNs, int want) {
    std::int64_t now = ClockLookNs();
    if (next < now - kStreamPaceSlackNs) next = now - kStreamPaceSlackNs;
    int n = 0;
    while (n < want && next <= now) {
        next += charNs;
        ++n;
    }
    return n;
}

int MsUntil(std::int64_t when) {
    std::int64_t left = when - ClockLookNs();
    if (left <= 0) return 0;
    return static_cast<int>((left + 999'999) / 1'000'000);
}

void SetNonBlocking(int fd, int& saved) {
    if (fd < 0) return;
    saved = fcntl(fd, F_GETFL);
    if (saved >= 0 && (saved & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, saved | O_NONBLOCK);
}

// How long an automatic character set waits for the caller's terminal type.
constexpr std::int64_t kTerminalAnswerNs = 1'000'000'000;

// The caller's terminal in the log, with the size it sent.
void NoteTerminal(const StreamState& s) {
    const TelnetFilter& t = s.telnet;
    KitNote("COM%d: the caller's terminal is %s, %dx%d: %s", s.port, t.terminal, t.width, t.height,
            s.options.utf8 ? "utf8" : "cp437");
}

// The note waits for the window size as long as the type was waited for:
// a size sent after the type is logged too.
void NoteTerminalWhenSized(StreamState& s) {
    if (!s.terminalNotePending) return;
    if (!s.telnet.sizeAnswered && ClockLookNs() < s.charsetDueNs) return;
    s.terminalNotePending = false;
    NoteTerminal(s);
}

// An automatic character set waits for the caller's terminal type (and the
// door's output with it), 1 s at most; answers whether it is chosen.
bool CharsetSettled(StreamState& s) {
    NoteTerminalWhenSized(s);
    if (!s.options.charsetAuto) return true;
    const TelnetFilter& t = s.telnet;
    bool answered = t.telnet != nullptr && t.terminalAnswered;
    if (!answered && ClockLookNs() < s.charsetDueNs) return false;
    s.options.charsetAuto = false;
    s.options.utf8 = answered && TerminalSpeaksUtf8(t.terminal);
    s.utf8 = Utf8Decoder();
    const char* chosen = s.options.utf8 ? "utf8" : "cp437";
    if (!s.options.telnet)
        KitNote("COM%d: no telnet on the line to ask the caller's terminal: %s", s.port, chosen);
    else if (answered && t.terminal[0] != '\0') {
        s.terminalNotePending = true;
        NoteTerminalWhenSized(s);
    } else if (answered)
        KitNote("COM%d: the caller's terminal names no type: %s", s.port, chosen);
    else
        KitNote("COM%d: the caller's terminal named no type within 1 s: %s", s.port, chosen);
    return true;
}

// Takes bytes from the caller through the filters into the input queue.
void TakeIn(StreamState& s, const std::uint8_t* raw, int n) {
    std::uint8_t data[kStreamInMax + kStreamInSpare];
    n = StreamFilterIn(s, raw, n, data);
    QueuePush(s.in, data, n);
}

// What a filter held back and is due now (a sequence whose rest did not
// come in time) reaches the input queue.
void ReleaseHeld(StreamState& s) {
    if (QueueRoom(s.in) < StreamFilterSpare(s)) return;  // the next look, once the UART took some
    std::uint8_t held[kStreamInSpare];
    QueuePush(s.in, held, StreamFilterRelease(s, held));
}

void ReadIn(StreamState& s) {
    // Room is kept for the bytes a filter held back and lets go.
    int room = QueueRoom(s.in) - StreamFilterSpare(s);
    if (room <= 0) return;
    std::uint8_t raw[kReadChunk];
    ssize_t n = read(s.readFd, raw, static_cast<std::size_t>(room < kReadChunk ? room : kReadChunk));
    if (n > 0) {
        TakeIn(s, raw, static_cast<int>(n));
        CharsetSettled(s);
        StreamFlush(s);  // telnet answers go out at once
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        s.peerGone = true;
    }
}

void FlushNow(StreamState& s);

// A write to a pipe whose reader is gone raises SIGPIPE, which would end
// the door: it is held back and taken away again, so the write fails with
// EPIPE and the caller is gone as on any other line.
void FlushHoldingSigpipe(StreamState& s) {
    sigset_t pipe;
    sigset_t before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    FlushNow(s);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&before, SIGPIPE)) {
        timespec none{};
        sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The peer is gone when the hang-up was signalled too.
void NoteHangUp(StreamState& s) {
    if (s.hungUp.load(std::memory_order_relaxed)) s.peerGone = true;
}

}  // namespace

StreamState& StreamOf(Endpoint& e) { return *static_cast<StreamState*>(e.state); }

StreamState& StreamClaim(Endpoint& e) {
    StreamState& s = gStreams[e.port - 1];
    s.open.store(false);
    s.hangUpOnSignal.store(false);
    s.hungUp.store(false);
    s.stdio.store(false);
    s.readFd = -1;
    s.writeFd = -1;
    s.ownsFds = false;
    s.sockets = false;
    s.pipeOut = false;
    s.savedFlags[0] = s.savedFlags[1] = -1;
    s.options = e.options;
    s.port = e.port;
    s.charsetDueNs = 0;
    s.sequenceDueNs = 0;
    s.terminalNotePending = false;
    s.telnet = TelnetFilter();
    s.utf8 = Utf8Decoder();
    QueueClear(s.in);
    QueueClear(s.out);
    QueueClear(s.replies);
    s.outInEscape = false;
    s.peerGone = false;
    s.wantSend = false;
    s.heldByPace = false;
    s.dtrRaised = false;
    s.charNs = CharNs(0);
    s.nextInNs = 0;
    s.nextOutNs = 0;
    return s;
}

bool StreamStart(Endpoint& e, StreamState& s, const EndpointOps* ops) {
    struct stat out {};
    s.pipeOut = !s.sockets && s.writeFd >= 0 && fstat(s.writeFd, &out) == 0 && S_ISFIFO(out.st_mode);
    SetNonBlocking(s.readFd, s.savedFlags[0]);
    if (s.writeFd != s.readFd) SetNonBlocking(s.writeFd, s.savedFlags[1]);
    if (s.options.telnet && !TelnetFilterStart(s.telnet, s.replies)) {
        KitWarn("COM%d: telnet cannot start (out of memory); the port has no carrier", e.port);
        return false;
    }
    // Without telnet there is nobody to ask: the choice is made at once.
    if (s.options.telnet) s.charsetDueNs = ClockLookNs() + kTerminalAnswerNs;
    e.ops = ops;
    e.state = &s;
    s.open.store(true);
    StreamFlush(s);  // the telnet offer goes out before the door runs
    return true;
}

bool StreamCarrier(const StreamState& s) { return !s.peerGone && !s.hungUp.load(std::memory_order_relaxed); }

std::uint8_t StreamLines(Endpoint& e) {
    StreamState& s = StreamOf(e);
    NoteHangUp(s);
    return static_cast<std::uint8_t>(kLineCts | kLineDsr | (StreamCarrier(s) ? kLineDcd : 0));
}

// When held-back input is due as a whole batch of line time: a caller who
// floods is taken a batch at a time, as a UART's receive FIFO gathers
// characters before it interrupts, while a few typed keys pass at once.
std::int64_t BatchDueNs(const StreamState& s) { return s.nextInNs + kStreamPaceBatchMs * 1'000'000LL - s.charNs; }

bool FloodHeldBack(StreamState& s) {
    if (static_cast<std::int64_t>(QueueCount(s.in)) * s.charNs <= kStreamPaceBatchMs * 1'000'000LL) return false;
    std::int64_t now = ClockLookNs();
    if (s.nextInNs < now - kStreamPaceSlackNs) s.nextInNs = now - kStreamPaceSlackNs;
    return now < BatchDueNs(s);
}

int StreamReceive(Endpoint& e, std::uint8_t* bytes, int max) {
    StreamState& s = StreamOf(e);
    ReleaseHeld(s);
    if (QueueCount(s.in) == 0 || max <= 0) return 0;
    int n = FloodHeldBack(s) ? 0 : PaceTake(s.nextInNs, s.charNs, max < QueueCount(s.in) ? max : QueueCount(s.in));
    s.heldByPace = n == 0;
    return QueueTake(s.in, bytes, n);
}

int StreamSend(Endpoint& e, const std::uint8_t* bytes, int count) {
    StreamState& s = StreamOf(e);
    NoteHangUp(s);
    if (!StreamCarrier(s)) return count;  // nobody listens: the line shifts the bits out anyway
    if (!CharsetSettled(s)) return 0;
    if (s.options.paceOutput) count = PaceTake(s.nextOutNs, s.charNs, count);
    int taken = 0;
    if (StreamFilterGrowth(s) == 1) {
        // No row changes the door's bytes on this line: they go in at once,
        // as far as a byte at a time would have.
        int room = QueueRoom(s.out) - kStreamGrowthMax + 1;
        taken = room <= 0 ? 0 : room < count ? room : count;
        QueuePush(s.out, bytes, taken);
    }
    std::uint8_t encoded[kStreamGrowthMax];
    while (taken < count && QueueRoom(s.out) >= kStreamGrowthMax) {
        int n = StreamFilterOut(s, bytes[taken], encoded);
        QueuePush(s.out, encoded, n);
        ++taken;
    }
    // Pacing took credit for what did not fit; give it back.
    if (s.options.paceOutput) s.nextOutNs -= (count - taken) * s.charNs;
    // Written when the line is next waited on (pollSet), so that a burst of
    // single bytes leaves in few writes; at once only when filling up.
    if (QueueRoom(s.out) < kByteQueueCapacity / 2) StreamFlush(s);
    return taken;
}

// A caller on a socket is on a modem line: DTR falling after it was raised
// hangs the call up, what was sent going first.
void StreamControl(Endpoint& e, std::uint8_t mcr) {
    StreamState& s = StreamOf(e);
    if ((mcr & kControlDtr) != 0) {
        s.dtrRaised = true;
        return;
    }
    if (!s.dtrRaised || !s.sockets || s.peerGone) return;
    s.dtrRaised = false;
    StreamFlush(s);
    shutdown(s.writeFd, SHUT_RDWR);
    s.peerGone = true;
}

void StreamSpeed(Endpoint& e, std::int32_t bitsPerSecond) { StreamOf(e).charNs = CharNs(bitsPerSecond); }

int StreamPollSet(Endpoint& e, pollfd* fds, int max, bool wantSend) {
    StreamState& s = StreamOf(e);
    NoteHangUp(s);
    NoteTerminalWhenSized(s);  // the wait for the size may be over
    s.wantSend = wantSend;
    // A wait follows: what is queued goes out now, and the wait asks for
    // POLLOUT only for what the descriptor would not take.
    StreamFlush(s);
    if (s.peerGone) return 0;
    int n = 0;
    // The input queue is topped up in large reads: a queue that pacing
    // drains a few characters at a time would otherwise wake the wait for
    // every few (a flooding caller keeps the descriptor readable).
    short readEvents = QueueCount(s.in) == 0 || QueueRoom(s.in) >= kReadChunk ? POLLIN : 0;
    // Only a queue waiting for the descriptor needs it to be writable: with
    // room in the queue, send takes bytes at once (or when pacing allows).
    short writeEvents = QueueCount(s.out) > 0 || QueueCount(s.replies) > 0 ? POLLOUT : 0;
    // A descriptor asked for nothing is left out: its hang-up would wake the
    // bus again and again while the input queue is full.
    if (s.readFd == s.writeFd) {
        readEvents = static_cast<short>(readEvents | writeEvents);
        writeEvents = 0;
    }
    if (readEvents != 0 && n < max) fds[n++] = pollfd{s.readFd, readEvents, 0};
    // A write side of its own is watched even with nothing to send: its
    // reader going away (a hang-up or an error, which poll always reports)
    // is the caller gone, and it says so only once.
    if ((writeEvents != 0 || s.writeFd != s.readFd) && s.writeFd >= 0 && n < max)
        fds[n++] = pollfd{s.writeFd, writeEvents, 0};
    return n;
}

void StreamReady(Endpoint& e, const pollfd* fds, int count) {
    StreamState& s = StreamOf(e);
    for (int i = 0; i < count && !s.peerGone; ++i) {
        const pollfd& p = fds[i];
        if (p.revents == 0) continue;
        if (p.fd == s.readFd && (p.revents & (POLLIN | POLLHUP | POLLERR))) ReadIn(s);
        if (p.fd == s.writeFd && !s.peerGone) {
            if (p.revents & POLLOUT) StreamFlush(s);
            // A write side of its own that hangs up takes the caller with it.
            if (p.fd != s.readFd && (p.revents & (POLLHUP | POLLERR))) s.peerGone = true;
        }
        if (p.revents & POLLNVAL) s.peerGone = true;
    }
}

int StreamTimeoutMs(Endpoint& e) {
    StreamState& s = StreamOf(e);
    int t = -1;
    // Held-back input is due later; input due now waits for the UART to have
    // room, which the bus knows without a timer.
    std::int64_t now = ClockLookNs();
    // Input that pacing held back at the last look is due then, even when
    // that moment has passed while the bus went to wait.
    if (QueueCount(s.in) > 0 && (s.nextInNs > now || s.heldByPace)) {
        bool flood = static_cast<std::int64_t>(QueueCount(s.in)) * s.charNs > kStreamPaceBatchMs * 1'000'000LL;
        t = MsUntil(flood ? BatchDueNs(s) : s.nextInNs);
    }
    if (s.options.charsetAuto || s.terminalNotePending) {
        int due = MsUntil(s.charsetDueNs);
        if (t < 0 || due < t) t = due;
    }
    std::int64_t held = StreamFilterDueNs(s);
    if (held >= 0) {
        int due = MsUntil(held);
        if (t < 0 || due < t) t = due;
    }
    // Paced output the bus holds is due when the clock says, if there is room.
    if (s.wantSend && s.options.paceOutput && QueueRoom(s.out) >= kStreamGrowthMax) {
        int out = MsUntil(s.nextOutNs);
        if (t < 0 || out < t) t = out;
    }
    return t;
}

void StreamRestore(Endpoint& e) {
    StreamState& s = StreamOf(e);
    if (s.readFd >= 0 && s.savedFlags[0] >= 0) fcntl(s.readFd, F_SETFL, s.savedFlags[0]);
    if (s.writeFd >= 0 && s.writeFd != s.readFd && s.savedFlags[1] >= 0) fcntl(s.writeFd, F_SETFL, s.savedFlags[1]);
}

void StreamClose(Endpoint& e) {
    StreamState& s = StreamOf(e);
    s.open.store(false);
    // The door's last words still queued go out, unless the peer stalls.
    for (int waited = 0; waited < kCloseDrainMs; waited += kCloseDrainStepMs) {
        StreamFlush(s);
        if ((QueueCount(s.out) == 0 && QueueCount(s.replies) == 0) || s.peerGone) break;
        pollfd p{s.writeFd, POLLOUT, 0};
        poll(&p, 1, kCloseDrainStepMs);
    }
    StreamRestore(e);
    if (s.terminalNotePending) NoteTerminal(s);
    s.terminalNotePending = false;
    TelnetFilterStop(s.telnet);
    if (s.ownsFds) {
        if (s.readFd >= 0) close(s.readFd);
        if (s.writeFd >= 0 && s.writeFd != s.readFd) close(s.writeFd);
    }
    s.readFd = s.writeFd = -1;
}

void StreamFlush(StreamState& s) {
    if (s.pipeOut)
        FlushHoldingSigpipe(s);
    else
        FlushNow(s);
}

namespace {

void FlushNow(StreamState& s) {
    while (!s.peerGone && s.writeFd >= 0) {
        // Telnet's answers go between the door's bytes, never inside a
        // doubled 0xFF; once begun they go out to the last before the door's
        // bytes go on, so no answer is cut either.
        bool replies = QueueCount(s.replies) > 0 && StreamFilterBetween(s);
        ByteQueue& q = replies ? s.replies : s.out;
        if (QueueCount(q) == 0) break;
        int n = 0;
        const std::uint8_t* front = QueueFront(q, &n);
        ssize_t written = s.sockets ? send(s.writeFd, front, static_cast<std::size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT)
                                    : write(s.writeFd, front, static_cast<std::size_t>(n));
        if (written > 0) {
            if (!replies) StreamFilterWrote(s, front, static_cast<int>(written));
            QueueDrop(q, static_cast<int>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            s.peerGone = true;
        }
    }
    if (s.peerGone) {
        QueueClear(s.out);
        QueueClear(s.replies);
    }
}

}  // namespace

int StreamSendRoom(Endpoint& e) {
    StreamState& s = StreamOf(e);
    NoteHangUp(s);
    if (!StreamCarrier(s)) return kByteQueueCapacity;  // into the void, at any pace
    if (!CharsetSettled(s)) return 0;  // output waits for the caller's terminal type
    // Send takes a byte while this much room is left, and a byte grows to
    // at most the encoded size, doubled by telnet's escaping.
    int perByte = StreamFilterGrowth(s);
    int left = QueueRoom(s.out) - kStreamGrowthMax;
    int room = left < 0 ? 0 : left / perByte + 1;
    if (s.options.paceOutput) {
        std::int64_t next = s.nextOutNs;
        std::int64_t now = ClockLookNs();
        if (next < now - kStreamPaceSlackNs) next = now - kStreamPaceSlackNs;
        int paced = next > now ? 0 : static_cast<int>((now - next) / s.charNs) + 1;
        if (paced < room) room = paced;
    }
    return room;
}

const EndpointOps kStreamOps = {StreamReceive, StreamSend,     StreamLines,     StreamControl, StreamSpeed,
                                 StreamPollSet, StreamReady,    StreamTimeoutMs, StreamRestore, StreamClose,
                                 StreamSendRoom};

namespace {

// The port the door opened: -1 until its start-up decided, 0 when it runs local.
std::atomic<int> gDoorPort{-1};
// A hang-up came before the start-up decided.
std::atomic<bool> gEarlyHangUp{false};

}  // namespace

bool EndpointsNoteDoorPort(int port) {
    gDoorPort.store(port);
    if (port < 0) gEarlyHangUp.store(false);
    return port == 0 && gEarlyHangUp.load();
}

bool EndpointsHangUp() {
    int door = gDoorPort.load();
    if (door < 0) gEarlyHangUp.store(true);
    bool any = false;
    for (int i = 0; i < kEndpointPorts; ++i) {
        StreamState& s = gStreams[i];
        // A door that runs local has no carrier to lose: the hang-up ends it.
        if (door >= 0 && door != i + 1) continue;
        if (s.open.load() && s.hangUpOnSignal.load()) {
            s.hungUp.store(true);
            any = true;
        }
    }
    if (any) EndpointsWake();
    return any;
}

void EndpointsSettleCharsets() {
    for (StreamState& s : gStreams)
        if (s.open.load() && s.options.charsetAuto) {
            s.charsetDueNs = 0;
            CharsetSettled(s);
        }
}

bool EndpointsUseStdio() {
    for (StreamState& s : gStreams)
        if (s.open.load() && s.stdio.load()) return true;
    return false;
}
