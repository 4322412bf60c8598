// A Linux BBS starting the door for one caller, as a BBS's external-door
// module does: the caller's details in DOOR32.SYS in a node folder that is
// named to the door without its closing separator, the door on a pty of its
// own started in the door's folder, the caller on that pty (stdio mode), on
// a loopback TCP port the door connects to (socket mode) or on a socket
// handed over as an inherited descriptor (handle mode), and SIGHUP to the
// door when the caller leaves.
#pragma once

#include <termios.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class BbsMode { kStdio, kSocket, kHandle };

// The descriptor a handle-mode door inherits its caller's socket on.
constexpr int kBbsHandleFd = 5;

struct BbsDoor {
    BbsMode mode = BbsMode::kStdio;
    // DOOR32.SYS as the BBS writes it into the node folder; empty for none.
    std::string door32;
    // Environment for the door beyond the BBS's own (TERM, LC_ALL); in
    // socket mode the BBS adds DOORKIT_COM1=connect:... itself.
    std::vector<std::string> env;
    // Arguments after the BBS's own (/DDOOR32 /N1 /P<node folder>).
    std::vector<std::string> args;
    // In handle mode: a caller's connection the test accepted itself (from a
    // real client), handed over instead of one the launcher makes.
    int handedFd = -1;
    // In socket mode: SIGHUP this many microseconds after the door closed
    // the caller's socket, as the BBS reacts to it; -1 for none.
    int hupAfterCloseUs = -1;
};

struct BbsLaunch {
    int pid = -1;
    int pty = -1;     // master of the door's pty: the caller's line in stdio mode
    int caller = -1;  // the caller's socket in socket and handle modes
    int leaveFd = -1;   // tells the reader that the caller leaves
    int hupAfterCloseUs = -1;
    termios started{};  // the door's pty settings as the BBS made them
    std::string doorDir;
    std::string nodeDir;
    // What reached the caller, and what the door's pty showed in the other modes.
    std::mutex lock;
    std::condition_variable changed;
    std::string got;
    std::string screen;
    bool callerClosed = false;
    bool ptyEnded = false;  // everything the door wrote on its pty was read
    std::thread reader;
};

// A DOOR32.SYS for 'name' on node 1 with ANSI, 'commType' and 'handle',
// with 'minutes' left.
std::string Door32Text(int commType, int handle, const std::string& name = "John Smith", int minutes = 45);

// Starts the door as the BBS does; false when the door did not come up (in
// socket mode: did not connect within 5 s).
bool BbsStart(BbsLaunch& run, const BbsDoor& door);
// Waits until the caller received 'text'.
bool BbsCallerSees(BbsLaunch& run, const std::string& text, int timeoutMs = 5000);
void BbsCallerTypes(BbsLaunch& run, const std::string& bytes);
// The caller hangs up: the line closes and the BBS sends the door SIGHUP
// 'hupDelayUs' microseconds later.
void BbsCallerLeaves(BbsLaunch& run, int hupDelayUs = 0);
// The door's exit status (as waitpid gives it), or -1 when it is still
// running after 'timeoutMs'.
int BbsWaitExit(BbsLaunch& run, int timeoutMs = 5000);
// The door's pty settings now (after its end too, while the BBS holds the
// master), to compare with 'started'.
bool BbsPtySettings(BbsLaunch& run, termios& now);
// Ends what is left (the door killed if it still runs) and removes the
// folders; the record can start the next run.
void BbsEnd(BbsLaunch& run);
