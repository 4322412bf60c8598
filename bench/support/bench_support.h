// What the benchmarks that run the real door share: the CPU time and the
// wakeups of a process, and a door folder with a caller in its drop file.
#pragma once

#include <sys/types.h>

#include <string>

struct ThreadUsage {
    double cpuSeconds = 0;  // all threads
    long switches = 0;      // voluntary and involuntary context switches, all threads
};

// From /proc: what every thread of 'pid' has used so far.
ThreadUsage ReadThreadUsage(pid_t pid);

// A socket listening on the loopback at a port of the system's choosing;
// 'endpoint' becomes the door's "connect:127.0.0.1:PORT" setting for it.
int ListenOnLoopback(std::string& endpoint);

// A fresh folder holding a DOOR.SYS for an ANSI caller on COM1 at
// 'connectSpeed' and the DROP.INI section that reads it; answers its path.
std::string MakeCallerDoorDir(int connectSpeed);
