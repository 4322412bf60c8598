// fd:N: a connection the BBS handed over, already open: a connected socket,
// a pipe opened both ways, or a terminal (a pty or a serial port, then driven
// as a device). Anything else cannot carry a caller and is refused in one
// line, as is the door's own standard input, output or error.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/endpoint_device.h"
#include "platform/host/kit_log.h"
#include "platform/host/endpoint_stream.h"

namespace {

// The descriptors below this are looked at once at the start; a handed-over
// one above it is taken as open when it is.
constexpr int kInheritedLooked = 1024;
bool gInherited[kInheritedLooked];
bool gInheritedNoted = false;

// Why 'fd' can carry no caller, or nullptr when it can.
const char* Unfit(int fd, const struct stat& info) {
    static const char* const kStandard[] = {
        "the door's own standard input (a caller there is \"stdio\")",
        "the door's own standard output (a caller there is \"stdio\")",
        "the door's own standard error",
    };
    if (fd <= STDERR_FILENO) return kStandard[fd];
    if (S_ISREG(info.st_mode)) return "a regular file, not a line to a caller";
    if (S_ISDIR(info.st_mode)) return "a directory, not a line to a caller";
    if (!S_ISSOCK(info.st_mode) && !S_ISFIFO(info.st_mode) && !isatty(fd)) return "no socket, pipe or terminal";
    int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
    if (mode == O_WRONLY) return "open for writing only; a line needs both ways";
    if (mode == O_RDONLY) return "open for reading only; a line needs both ways";
    if (S_ISSOCK(info.st_mode)) {
        int listening = 0;
        socklen_t length = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0)
            return "a listening socket, not a connected caller";
        sockaddr_storage peer{};
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 && errno == ENOTCONN)
            return "a socket with no caller connected";
    }
    return nullptr;
}

}  // namespace

void EndpointsNoteInherited() {
    for (int fd = 0; fd < kInheritedLooked; ++fd) gInherited[fd] = fcntl(fd, F_GETFD) != -1;
    gInheritedNoted = true;
}

bool EndpointOpenFd(Endpoint& e, int fd) {
    struct stat info {};
    bool kitsOwn = gInheritedNoted && fd > STDERR_FILENO && fd < kInheritedLooked && !gInherited[fd];
    if (kitsOwn) errno = EBADF;
    if (fd > STDERR_FILENO && (kitsOwn || fstat(fd, &info) != 0)) {
        KitWarn("COM%d: fd:%d is not open: %s; the port has no carrier", e.port, fd, std::strerror(errno));
        return false;
    }
    if (const char* why = Unfit(fd, info)) {
        KitWarn("COM%d: fd:%d is %s; the port has no carrier", e.port, fd, why);
        return false;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);  // a program the door starts does not inherit the caller
    if (isatty(fd)) {
        char name[32];
        std::snprintf(name, sizeof name, "fd:%d", fd);
        return DeviceAttach(e, fd, true, name);
    }
    StreamState& s = StreamClaim(e);
    s.readFd = s.writeFd = fd;
    s.ownsFds = true;
    s.sockets = S_ISSOCK(info.st_mode);
    s.hangUpOnSignal.store(true);
    return StreamStart(e, s, &kStreamOps);
}
