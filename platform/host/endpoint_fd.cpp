// fd:N: a connection the BBS handed over, already open: a socket, a pipe
// pair's end, or a terminal (a pty or a serial port, then driven as a device).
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

bool EndpointOpenFd(Endpoint& e, int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        KitWarn("COM%d: fd:%d is not open: %s; the port has no carrier", e.port, fd,
                std::strerror(errno));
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
