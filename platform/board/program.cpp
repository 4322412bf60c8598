// The program's start and its one way out: every restore step in one table,
// run once, by ProgramExit or by the handler of a signal that ends the door.
#include "platform/program.h"
#include "platform/board/program.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/board/board.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/pc/dos_services.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/host/idle.h"
#include "platform/host/kit_log.h"
#include "platform/host/program_report.h"
#include "platform/host/settings.h"
#include "platform/pc/bus.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/fossil_driver.h"
#include "platform/pc/line_check.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;

// How long the end of the program waits for the FOSSIL driver's queued
// output to reach a caller who is still there.
constexpr int kFossilFinishMs = 5000;
// Passes of the bus after its line thread stopped, enough to empty what a
// stalled line still held into the endpoints.
constexpr int kLastPasses = 32;

// The restore steps, each async-signal-safe, run top to bottom: first what
// still moves stops (the bus thread, once the emulated PC has one), then
// what the door changed outside is put back (the serial devices' settings),
// and the sysop's terminal last, so that the door's last picture is the
// final thing written and the prompt comes right below it. A new step is
// one line here, in its place in that order.
using RestoreStep = void (*)();
constexpr RestoreStep kRestoreSteps[] = {
    EndpointsRestore,
    KitLogFlush,
    TerminalRestore,
    KitLogSayTrouble,
};

std::atomic<bool> gRestored{false};

// Runs the restore table once, whoever comes first.
void RunRestoreSteps() {
    if (gRestored.exchange(true)) return;
    for (RestoreStep step : kRestoreSteps) step();
}

// Signals that would end the process without a core: they end the door
// through the one way out, with exit code 0. (SIGKILL and SIGSTOP cannot be
// caught.)
constexpr int kEndSignals[] = {SIGHUP,    SIGINT,  SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                               SIGPROF,   SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT};
// Faults and the quit key: the terminal is put back, then the process dies
// as it would have, core and all.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
struct sigaction gCrashPrevious[std::size(kCrashSignals)];

// Set once the one way out began, by ProgramExit or by a signal's handler;
// whoever set it finishes it, and an ending signal meanwhile changes nothing.
std::atomic<bool> gLeaving{false};
// Whether an ending signal only asks (the door ends on its main thread),
// and whether one has asked; how long the door has after that.
std::atomic<bool> gDeferEnd{false};
std::atomic<bool> gEndAsked{false};
std::atomic<bool> gEndPending{false};
constexpr unsigned kEndGraceSeconds = 3;

void OnEndSignal(int) {
    if (gLeaving.load()) return;
    if (gDeferEnd.load() && !gEndAsked.exchange(true)) {
        int saved = errno;
        gEndPending.store(true);
        HostIdleWake();
        // SIGALRM is an ending signal too: a door that does not come to its
        // end in time is ended as without the request.
        alarm(kEndGraceSeconds);
        errno = saved;
        return;
    }
    if (gLeaving.exchange(true)) return;
    RunRestoreSteps();
    _exit(0);
}

// A hang-up drops the carrier of a caller on stdio or on an inherited
// descriptor, and the door then ends through its carrier-lost exit; with no
// such caller it ends the door at once.
void OnHangUp(int sig) {
    int saved = errno;
    bool taken = EndpointsHangUp();
    errno = saved;
    if (!taken) OnEndSignal(sig);
}

void OnCrashSignal(int sig) {
    int saved = errno;
    RunRestoreSteps();
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &gCrashPrevious[i], nullptr);
    raise(sig);
    errno = saved;
}

// A stop hands the terminal back and takes it again on continuing.
void OnStop(int) {
    int saved = errno;
    TerminalRelease();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    TerminalNoteContinued();
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    TerminalNoteContinued();
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    TerminalNoteResized();
    errno = saved;
}

void Catch(int sig, void (*handler)(int), const sigset_t& mask, int flags, struct sigaction* previous = nullptr) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_mask = mask;
    sa.sa_flags = flags;
    sigaction(sig, &sa, previous);
}

// Every signal that would end the program: the named ones and the real-time ones.
sigset_t EndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEndSignals) sigaddset(&ending, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&ending, s);
    return ending;
}

// The ending signals, blocked on this thread while it runs the way out.
void BlockEndingSignals() {
    sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

// Catches everything the one way out needs, before the terminal is taken
// (so that ncurses installs no handlers of its own), leaving alone any
// ending signal the door was told to ignore.
void CatchSignals() {
    sigset_t ending = EndingSignals();
    auto catchEnding = [&](int s) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler != SIG_IGN) Catch(s, s == SIGHUP ? OnHangUp : OnEndSignal, ending, 0);
    };
    for (int s : kEndSignals) catchEnding(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) catchEnding(s);
    sigset_t none;
    sigemptyset(&none);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        Catch(kCrashSignals[i], OnCrashSignal, none, 0, &gCrashPrevious[i]);
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) Catch(SIGTSTP, OnStop, none, SA_RESTART);
    Catch(SIGCONT, OnContinue, none, SA_RESTART);
    Catch(SIGWINCH, OnResize, none, SA_RESTART);
}

}  // namespace

void ProgramSetArgs(int argc, char** argv) {
    gArgc = argc;
    gArgv = argv;
}

void PlatformStart(int argc, char** argv) {
    ProgramSetArgs(argc, argv);
    EndpointsNoteInherited();  // before the kit opens a descriptor of its own
    KitLogStart();
    SettingsCheck();
    ClockStart();
    HeapReset(HeapSizeSetting());
    HostIdleStart();
    // The settings are read here, once; the PC is wired from what they say.
    PcBoard board = BoardFromSettings();
    DosServicesStart(board.host);
    CatchSignals();
    EndpointsStart(board.lines);
    FossilDriverStart(board.fossilResident);
    for (int port = 1; port <= kEndpointPorts; ++port) {
        PcWireIrq(port, board.ports[port - 1].irq);
        LineCheckSetNamed(port, board.lines[port - 1].named);
    }
    BusStart();
    ConsoleHostStartHeld();  // opened once the door's line is known
}

std::uint32_t ProgramProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool ProgramProcessGone(std::uint32_t id) {
    if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return false;
    return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

int ProgramArgCount() { return gArgc > 1 ? gArgc - 1 : 0; }

String ProgramArg(int index) {
    if (index < 1 || index >= gArgc || gArgv == nullptr) return String();
    return MakeText(gArgv[index]);
}

void ProgramDeferEnd(bool asked) { gDeferEnd.store(asked); }

bool ProgramEndRequested() { return gEndPending.exchange(false); }

void ProgramExit() {
    // A signal now (a BBS's SIGHUP right after the caller's line closed) must
    // not cut the restore short; one on another thread that came first ends
    // the door itself, and this thread waits for that.
    BlockEndingSignals();
    if (gLeaving.exchange(true))
        for (;;) pause();
    ConsoleHostDrawNow();  // the sysop sees the last words while the line takes them
    FossilDriverFinish(kFossilFinishMs);
    BusStop();  // joins the bus thread: not for a signal handler, so not a restore step
    EndpointsSettleCharsets();  // the last words wait for no terminal type
    // What the chips still hold goes to the endpoints, and closing them sends
    // their queues to the callers: the door's last words are not lost.
    for (int pass = 0; pass < kLastPasses && BusStepPass(); ++pass) {
    }
    EndpointsClose();
    RunRestoreSteps();
    ConsoleHostRestore();  // the descriptors; the terminal is back already
    ProgramReportsFlush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}
