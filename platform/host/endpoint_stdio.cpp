// stdio: the caller on standard input and output, as a BBS that runs its
// doors over a socket or a pty starts them. A terminal there is put in raw
// mode for the run; the sysop's console then stays off these descriptors.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/endpoint_stream.h"

namespace {

termios gSaved{};
bool gHaveSaved = false;

void StdioRestore(Endpoint& e) {
    if (gHaveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    StreamRestore(e);
}

void StdioClose(Endpoint& e) {
    StdioRestore(e);
    gHaveSaved = false;
    StreamClose(e);
}

constexpr EndpointOps kStdioOps = {StreamReceive, StreamSend,  StreamLines,     StreamControl, StreamSpeed,
                                   StreamPollSet, StreamReady, StreamTimeoutMs, StdioRestore,  StdioClose,
                                   StreamSendRoom};

}  // namespace

bool EndpointOpenStdio(Endpoint& e) {
    termios t{};
    gHaveSaved = tcgetattr(STDIN_FILENO, &t) == 0;
    if (gHaveSaved) {
        gSaved = t;
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    struct stat info {};
    StreamState& s = StreamClaim(e);
    s.readFd = STDIN_FILENO;
    s.writeFd = STDOUT_FILENO;
    s.sockets = fstat(STDOUT_FILENO, &info) == 0 && S_ISSOCK(info.st_mode);
    s.hangUpOnSignal.store(true);
    s.stdio.store(true);
    if (StreamStart(e, s, &kStdioOps)) return true;
    if (gHaveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gHaveSaved = false;
    return false;
}
