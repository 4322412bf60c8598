// The caller's end of the line for end-to-end tests: a TCP socket the door
// connects to or is reached on, a socat pty pair, and a drop file naming
// the port.
#pragma once

#include <string>

// A listening socket on 127.0.0.1 with a port of the system's choosing.
struct CallerListener {
    int fd = -1;
    int port = 0;
};
CallerListener CallerListen();
// The door's connection, or -1 after 'timeoutMs'.
int CallerAccept(CallerListener& listener, int timeoutMs = 5000);
void CallerClose(CallerListener& listener);
// Connects to the door listening on 127.0.0.1:'port'; -1 when it does not
// answer within 'timeoutMs'.
int CallerConnect(int port, int timeoutMs = 5000);

// Reads into 'got' until it holds 'until' or 'timeoutMs' passed; true when it
// does. The bytes stay in 'got'.
bool CallerReadUntil(int fd, std::string& got, const std::string& until, int timeoutMs = 5000);
// Reads whatever arrives within 'quietMs' of silence; false once the peer
// closed.
bool CallerReadQuiet(int fd, std::string& got, int quietMs);
void CallerSend(int fd, const std::string& bytes);
// True when the peer closed its end within 'timeoutMs'.
bool CallerSeesClose(int fd, std::string& got, int timeoutMs = 5000);

// The lines of a DOOR.SYS for a caller on COM 'comPort' at 'connect' bits per
// second, with 'graphics' ("GR" for ANSI) in its graphics line.
std::string DoorSysText(int comPort, int connect, int locked, const std::string& graphics);
// A DOOR.SYS in 'dir' for a caller on COM 'comPort' at 'connect' bits per
// second, ANSI or not.
void WriteDoorSys(const std::string& dir, int comPort, int connect, bool ansi, int locked = 0);

// Two ptys joined by socat, each raw, their names as links in 'dir'.
struct PtyPair {
    int pid = -1;
    std::string doorSide;
    std::string callerSide;
};
PtyPair StartPtyPair(const std::string& dir);
void StopPtyPair(PtyPair& pair);
