// A device path such as /dev/ttyS0: raw mode at the programmed speed, DTR
// and RTS from the UART, carrier and CTS/DSR/RI from the device's modem
// lines, watched by a thread of their own that wakes the bus on a change.
#include "platform/host/endpoint_device.h"
#include "platform/host/kit_log.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host/endpoint_stream.h"
#include "platform/host/endpoint_wake.h"

namespace {

// Modem lines of the device against the UART's MSR bits.
struct LineBit {
    int modem;
    std::uint8_t line;
};
constexpr LineBit kLineBits[] = {
    {TIOCM_CTS, kLineCts},
    {TIOCM_DSR, kLineDsr},
    {TIOCM_RNG, kLineRi},
    {TIOCM_CD, kLineDcd},
};
constexpr int kWatchedLines = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD;
// A device whose driver cannot wait for a modem change is asked this often.
constexpr int kLineAskMs = 1000;

// The speeds termios can set, for the nearest match to a programmed one.
struct SpeedCode {
    std::int32_t bps;
    speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},     {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

struct DeviceState {
    termios saved{};
    bool haveSaved = false;
    bool modemLines = false;  // false for a pty
    std::atomic<std::uint8_t> lines{0};
    std::atomic<bool> stop{false};
};

DeviceState gDevices[kEndpointPorts];

DeviceState& DeviceOf(Endpoint& e) { return gDevices[e.port - 1]; }

std::uint8_t LinesFrom(int modem) {
    std::uint8_t lines = 0;
    for (const LineBit& b : kLineBits)
        if (modem & b.modem) lines |= b.line;
    return lines;
}

// Waits for modem line changes on its own descriptor and tells the bus.
void WatchLines(DeviceState* d, int fd) {
    bool canWait = true;
    while (!d->stop.load()) {
        if (canWait && ioctl(fd, TIOCMIWAIT, kWatchedLines) < 0) {
            if (errno == EINTR) continue;
            canWait = false;
        }
        if (!canWait) usleep(kLineAskMs * 1000);
        int modem = 0;
        if (ioctl(fd, TIOCMGET, &modem) != 0) {  // the device is gone, and its carrier with it
            d->lines.store(0);
            EndpointsWake();
            break;
        }
        std::uint8_t lines = LinesFrom(modem);
        if (lines != d->lines.exchange(lines)) EndpointsWake();
    }
    close(fd);
}

speed_t NearestSpeed(std::int32_t bps) {
    const SpeedCode* best = &kSpeeds[0];
    for (const SpeedCode& s : kSpeeds)
        if (std::abs(static_cast<long>(s.bps) - bps) <= std::abs(static_cast<long>(best->bps) - bps)) best = &s;
    return best->code;
}

std::uint8_t DeviceLines(Endpoint& e) {
    DeviceState& d = DeviceOf(e);
    std::uint8_t stream = StreamLines(e);
    if (!d.modemLines) return stream;
    std::uint8_t lines = d.lines.load();
    if ((stream & kLineDcd) == 0) lines &= static_cast<std::uint8_t>(~kLineDcd);  // gone, or hung up
    return lines;
}

void DeviceControl(Endpoint& e, std::uint8_t mcr) {
    int fd = StreamOf(e).readFd;
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ioctl(fd, (mcr & kControlDtr) ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(fd, (mcr & kControlRts) ? TIOCMBIS : TIOCMBIC, &rts);
}

void DeviceSpeed(Endpoint& e, std::int32_t bps) {
    StreamSpeed(e, bps);
    int fd = StreamOf(e).readFd;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfsetispeed(&t, NearestSpeed(bps));
    cfsetospeed(&t, NearestSpeed(bps));
    tcsetattr(fd, TCSANOW, &t);
}

void DeviceRestore(Endpoint& e) {
    DeviceState& d = DeviceOf(e);
    StreamState& s = StreamOf(e);
    if (d.haveSaved && s.readFd >= 0) {
        // The line is handed back to the BBS with DTR up: closing must not hang up.
        termios t = d.saved;
        t.c_cflag &= static_cast<tcflag_t>(~HUPCL);
        tcsetattr(s.readFd, TCSANOW, &t);
    }
    StreamRestore(e);
}

void DeviceClose(Endpoint& e) {
    DeviceState& d = DeviceOf(e);
    d.stop.store(true);
    DeviceRestore(e);
    d.haveSaved = false;
    StreamClose(e);
}

constexpr EndpointOps kDeviceOps = {StreamReceive, StreamSend,  DeviceLines,     DeviceControl, DeviceSpeed,
                                    StreamPollSet, StreamReady, StreamTimeoutMs, DeviceRestore, DeviceClose,
                                    StreamSendRoom};

}  // namespace

bool DeviceAttach(Endpoint& e, int fd, bool inherited, const char* name) {
    DeviceState& d = DeviceOf(e);
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        KitWarn("COM%d: %s is no terminal device: %s; the port has no carrier", e.port, name,
                std::strerror(errno));
        close(fd);
        return false;
    }
    d.saved = t;
    d.haveSaved = true;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;  // the carrier is read from the modem lines, not left to the driver
    t.c_cflag &= static_cast<tcflag_t>(~(HUPCL | CRTSCTS));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);

    int modem = 0;
    d.modemLines = ioctl(fd, TIOCMGET, &modem) == 0;
    d.lines.store(LinesFrom(modem));
    d.stop.store(false);

    StreamState& s = StreamClaim(e);
    s.readFd = s.writeFd = fd;
    s.ownsFds = true;
    s.hangUpOnSignal.store(inherited);
    if (!StreamStart(e, s, &kDeviceOps)) {
        tcsetattr(fd, TCSANOW, &d.saved);
        d.haveSaved = false;
        close(fd);
        return false;
    }
    if (d.modemLines) {
        int watched = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (watched >= 0) std::thread(WatchLines, &d, watched).detach();
    }
    return true;
}

bool EndpointOpenDevice(Endpoint& e, const char* path) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        KitWarn("COM%d: cannot open %s: %s; the port has no carrier", e.port, path,
                std::strerror(errno));
        return false;
    }
    return DeviceAttach(e, fd, false, path);
}
