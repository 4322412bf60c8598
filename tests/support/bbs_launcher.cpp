/*
 * Starts a door program as a child on a pty of its own and plays the caller at the other end.
 * BbsStart prepares the folders, the line and the child, then starts one reader thread that
 * gathers what arrives on the pty and on the caller's socket into two strings. The other calls
 * work on the same BbsLaunch record, whose lock guards the strings, the flags and the process id,
 * and whose condition variable wakes those who wait for them. BbsStart comes first and BbsEnd
 * last, as it joins the reader and empties the record.
 */
#include "support/bbs_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "support/caller_line.h"
#include "support/scratch_files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void Append(BbsLaunch& run, bool toCaller, const char* bytes, ssize_t n) {
    std::lock_guard<std::mutex> hold(run.lock);
    (toCaller ? run.got : run.screen).append(bytes, static_cast<std::size_t>(n));
    run.changed.notify_all();
}

// Signals the door alone, and only while it is not reaped: the lock is held
// across the reaping too, so its process id cannot have been reused.
void SignalTheDoor(BbsLaunch& run, int sig) {
    std::lock_guard<std::mutex> hold(run.lock);
    // The check matters because pid is -1 before the start and after the reaping, and kill with -1
    // would signal every process the user may signal.
    if (run.pid > 0) kill(run.pid, sig);
}

// Reads the caller's line and the door's pty until both are gone, so that
// neither ever blocks the door. The caller's leaving closes its line here,
// where it is read.
void ReadLines(BbsLaunch* run) {
    int pty = run->pty;
    int socketFd = run->caller;
    bool stdio = socketFd < 0;
    bool ptyDone = false;
    char buffer[4096];
    while ((pty >= 0 && !ptyDone) || socketFd >= 0) {
        pollfd fds[3];
        int n = 0;
        fds[n++] = pollfd{run->leaveFd, POLLIN, 0};
        if (pty >= 0 && !ptyDone) fds[n++] = pollfd{pty, POLLIN, 0};
        if (socketFd >= 0) fds[n++] = pollfd{socketFd, POLLIN, 0};
        // A timeout or an interrupted poll leaves each revents at zero, so the turn does nothing
        // and the set is built afresh.
        if (poll(fds, static_cast<nfds_t>(n), 200) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) {
            std::uint64_t ignored;
            // Reading the eventfd sets its counter back to zero; otherwise poll would return at
            // once on every turn.
            if (read(run->leaveFd, &ignored, sizeof ignored) < 0) {
            }
            // The alias picks the line to close: the pty when there is no socket, else the socket.
            // At -1 it drops out of the loop's condition, while in a socket run the pty is still
            // read until it ends.
            int& line = stdio ? pty : socketFd;
            std::lock_guard<std::mutex> hold(run->lock);
            if (line >= 0) close(line);
            line = -1;
            if (stdio) run->pty = -1;
            run->callerClosed = true;
            run->changed.notify_all();
            // The other entries of this turn may name the descriptor just closed, so poll is asked
            // again.
            continue;
        }
        for (int i = 1; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            bool isPty = fds[i].fd == pty;
            // On Linux, reading a pty's master fails with EIO once the other side is closed, so an
            // error counts as the end just as 0 does.
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                // True for the caller's bytes in both kinds of run: the pty in stdio mode (true ==
                // true), the socket otherwise (false == false). The pty in a socket run gives true
                // == false and goes to 'screen'.
                Append(*run, isPty == stdio, buffer, got);
                continue;
            }
            if (!isPty && run->hupAfterCloseUs >= 0) {
                if (run->hupAfterCloseUs > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(run->hupAfterCloseUs));
                SignalTheDoor(*run, SIGHUP);
            }
            // The pty's master stays with the BBS until the end, as its settings are read there.
            if (isPty) {
                ptyDone = true;
                std::lock_guard<std::mutex> hold(run->lock);
                run->ptyEnded = true;
                run->changed.notify_all();
                continue;
            }
            close(fds[i].fd);
            socketFd = -1;
        }
    }
    if (socketFd >= 0) close(socketFd);
}

// The tester's own DOORKIT_ settings, TERM and LC_ALL are left out, so they cannot reach the door
// from the shell the tests run in.
std::vector<std::string> DoorEnvironment(const BbsDoor& door, const std::string& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DOORKIT_", 8) != 0 && std::strncmp(*e, "TERM=", 5) != 0 &&
            std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.push_back(*e);
    env.push_back("TERM=xterm");
    env.push_back("LC_ALL=C.UTF-8");
    if (!extra.empty()) env.push_back(extra);
    for (const std::string& e : door.env) env.push_back(e);
    return env;
}

}  // namespace

std::string Door32Text(int commType, int handle, const std::string& name, int minutes) {
    return std::to_string(commType) + "\r\n" + std::to_string(handle) + "\r\n38400\r\nTest BBS\r\n1\r\n" + name +
           "\r\njsmith\r\n100\r\n" + std::to_string(minutes) + "\r\n1\r\n1\r\n";
}

bool BbsStart(BbsLaunch& run, const BbsDoor& door) {
    run.doorDir = MakeScratchDir();
    for (const char* f : {"DOOR.CTL", "DROP.INI"})
        std::filesystem::copy_file(std::filesystem::path(DOORKIT_SOURCE_DIR) / "examples" / f,
                                   std::filesystem::path(run.doorDir) / f);
    run.nodeDir = run.doorDir + "/node1";
    std::filesystem::create_directories(run.nodeDir);
    if (!door.door32.empty()) WriteFileBytes(run.nodeDir + "/DOOR32.SYS", door.door32);

    CallerListener listener;
    std::string extra;
    int handed = -1;
    if (door.mode == BbsMode::kSocket) {
        // Listening starts before the fork, as the port must be in the door's environment.
        listener = CallerListen();
        extra = "DOORKIT_COM1=connect:127.0.0.1:" + std::to_string(listener.port);
    } else if (door.mode == BbsMode::kHandle && door.handedFd >= 0) {
        handed = door.handedFd;
    } else if (door.mode == BbsMode::kHandle) {
        CallerListener l = CallerListen();
        run.caller = CallerConnect(l.port);
        handed = CallerAccept(l);
        CallerClose(l);
        if (run.caller < 0 || handed < 0) return false;
    }
    std::vector<std::string> args = {DOORKIT_TESTDOOR, "/DDOOR32", "/N1", "/P" + run.nodeDir};
    args.insert(args.end(), door.args.begin(), door.args.end());
    std::vector<std::string> env = DoorEnvironment(door, extra);
    // These point into the strings of 'args' and 'env', which must not change before execve.
    // Building them before the fork leaves the child only a few system calls to make.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // A pty's settings as a terminal program sets them up: cooked, echoing.
    termios& t = run.started;
    t = termios{};
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | B38400;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    const cc_t kChars[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
    // cc_t is one byte, so sizeof counts the entries; slots beyond the table keep the zero from
    // termios{}.
    for (std::size_t i = 0; i < sizeof kChars && i < NCCS; ++i) t.c_cc[i] = kChars[i];
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    run.hupAfterCloseUs = door.hupAfterCloseUs;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, &t, &size);
    if (pid == 0) {
        // dup2 leaves close-on-exec off; a socket that is there already keeps it.
        if (handed == kBbsHandleFd) fcntl(handed, F_SETFD, 0);
        else if (handed >= 0) dup2(handed, kBbsHandleFd);
        if (chdir(run.doorDir.c_str()) != 0) _exit(127);
        // An ignored signal stays ignored across execve, and the door would then miss the hang-up.
        signal(SIGHUP, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // A copy kept here would hold the connection open after the door closed its own, and the
    // caller's side would not see the end.
    if (handed >= 0) close(handed);
    if (pid < 0) return false;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    run.pid = pid;
    run.pty = master;
    if (door.mode == BbsMode::kSocket) {
        run.caller = CallerAccept(listener);
        CallerClose(listener);
    }
    run.leaveFd = eventfd(0, EFD_CLOEXEC);
    // The reader copies the descriptors without the lock, so pty, caller and leaveFd must be set
    // before it starts.
    run.reader = std::thread(ReadLines, &run);
    return door.mode != BbsMode::kSocket || run.caller >= 0;
}

bool BbsCallerSees(BbsLaunch& run, const std::string& text, int timeoutMs) {
    // The search covers all that was received since the start, so text that came before the call
    // counts too.
    std::unique_lock<std::mutex> hold(run.lock);
    return run.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [&] { return run.got.find(text) != std::string::npos; });
}

void BbsCallerTypes(BbsLaunch& run, const std::string& bytes) {
    int fd = run.caller >= 0 ? run.caller : run.pty;
    std::size_t done = 0;
    // A write may take only part of the bytes, so the rest is sent in further turns; a failure
    // ends the typing without a report.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void BbsCallerLeaves(BbsLaunch& run, int hupDelayUs) {
    std::uint64_t one = 1;
    // The reader is asked to close the line, so that it is not closed under a running poll. SIGHUP
    // follows even when the wait for the closing runs out.
    if (write(run.leaveFd, &one, sizeof one) < 0) return;
    {
        std::unique_lock<std::mutex> hold(run.lock);
        run.changed.wait_for(hold, std::chrono::seconds(5), [&] { return run.callerClosed; });
    }
    // The BBS's own reaction time between the line closing and its signal.
    if (hupDelayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(hupDelayUs));
    SignalTheDoor(run, SIGHUP);
}

int BbsWaitExit(BbsLaunch& run, int timeoutMs) {
    int pid;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        pid = run.pid;
    }
    if (pid <= 0) return -1;
    // A pidfd turns readable when the process ends but does not reap it, so the wait needs no lock
    // and the door can still be signalled meanwhile.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        poll(&p, 1, timeoutMs);
        close(pidfd);
    }
    int status = 0;
    std::unique_lock<std::mutex> hold(run.lock);
    if (waitpid(pid, &status, WNOHANG) != pid) return -1;
    // From here a second call returns -1. The wait below also accepts a closed pty, because
    // ptyEnded is not set when the caller's leaving closed it in stdio mode.
    run.pid = -1;
    // Everything the door wrote on its pty is read before its end counts.
    run.changed.wait_for(hold, std::chrono::seconds(5), [&] { return run.ptyEnded || run.pty < 0; });
    return status;
}

bool BbsPtySettings(BbsLaunch& run, termios& now) {
    // The reader may close the pty in stdio mode, so the descriptor is checked and used under one
    // lock.
    std::lock_guard<std::mutex> hold(run.lock);
    return run.pty >= 0 && tcgetattr(run.pty, &now) == 0;
}

// The door is killed before the join because the reader runs until its lines end, and the lock is
// let go first because the reader needs it to finish.
void BbsEnd(BbsLaunch& run) {
    {
        std::lock_guard<std::mutex> hold(run.lock);
        if (run.pid > 0) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, nullptr, 0);
            run.pid = -1;
        }
    }
    // The reader closes the caller's line; the pty's master is the BBS's.
    if (run.reader.joinable()) run.reader.join();
    if (run.pty >= 0) close(run.pty);
    if (run.leaveFd >= 0) close(run.leaveFd);
    run.caller = run.pty = run.leaveFd = -1;
    if (!run.doorDir.empty()) std::filesystem::remove_all(run.doorDir);
    run.doorDir.clear();
    run.got.clear();
    run.screen.clear();
    // Left set, these flags would let the next run's waits pass at once.
    run.callerClosed = false;
    run.ptyEnded = false;
}
