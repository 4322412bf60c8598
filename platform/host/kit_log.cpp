#include "platform/host/kit_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int kLineMax = 512;
// Lines waiting for the node; more than a start-up's warnings never are.
constexpr int kHeldMax = 16384;
constexpr int kPathMax = 4096;

bool gToFile = false;
// Standard error is the caller's line (a caller on stdio, or a socket): the
// kit never writes there.
bool gStderrCallers = false;
// Why the log cannot be written, as one line for stderr, said once: at
// once while stderr is the sysop's, else once the terminal is put back.
char gTrouble[kLineMax];
std::atomic<bool> gTroubleTaken{false};  // the first reason claims the line
std::atomic<int> gTroubleLength{0};      // set once the line is whole
std::atomic<bool> gTroubleSaid{false};
char gPath[kPathMax] = "doorkit.log";
std::atomic<int> gNode{0};  // 0 while unknown
// Each held line is "YYYY-MM-DD HH:MM:SS\tmessage\n"; gHeldLength grows only
// after a line is whole, so a signal handler writes whole lines only.
char gHeld[kHeldMax];
std::atomic<int> gHeldLength{0};
// The bus thread notes too (a caller's terminal type): one writer at a time.
std::mutex gHeldLock;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// DOORKIT_<name> without surrounding blanks, into 'out'; false when unset or blank.
bool RawSetting(const char* name, char* out, std::size_t size) {
    char full[64];
    std::snprintf(full, sizeof full, "DOORKIT_%s", name);
    const char* v = std::getenv(full);
    if (v == nullptr) return false;
    while (IsBlank(*v)) ++v;
    std::size_t n = std::strlen(v);
    while (n > 0 && IsBlank(v[n - 1])) --n;
    if (n == 0 || n >= size) return false;
    std::memcpy(out, v, n);
    out[n] = '\0';
    return true;
}

// Appends 'text' to 'line' at 'at' (kept within the line); answers the new end.
int Put(char* line, int at, const char* text) {
    while (*text != '\0' && at < kLineMax - 1) line[at++] = *text++;
    return at;
}

int PutNumber(char* line, int at, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 11);
    while (count > 0 && at < kLineMax - 1) line[at++] = digits[--count];
    return at;
}

void SayTroubleNow() {
    int n = gTroubleLength.load();
    if (n == 0 || gStderrCallers || gTroubleSaid.exchange(true)) return;
    ssize_t ignored = write(STDERR_FILENO, gTrouble, static_cast<std::size_t>(n));
    (void)ignored;
}

// The first reason the log cannot be written is kept, and said at once
// while stderr is the sysop's. Only plain stores and write: it may run in a
// signal handler.
void Trouble(const char* why) {
    if (gTroubleTaken.exchange(true)) return;
    int n = Put(gTrouble, 0, "doorkit: the log ");
    n = Put(gTrouble, n, gPath);
    n = Put(gTrouble, n, " cannot be written: ");
    n = Put(gTrouble, n, why);
    gTrouble[n++] = '\n';
    gTroubleLength.store(n);
    if (!gToFile) SayTroubleNow();
}

// What an open or write failure says of the log; strerror is no signal handler's.
const char* ErrorReason(int error) {
    switch (error) {
        case ELOOP: return "it is a symbolic link, which the log never follows";
        case ENXIO: return "it is a FIFO or a device, not a regular file";
        case EISDIR: return "it is a folder";
        case ENOENT: return "its folder does not exist";
        case ENOTDIR: return "a part of its path is not a folder";
        case EACCES: case EPERM: return "permission denied";
        case EROFS: return "its file system is read-only";
        case ENOSPC: case EDQUOT: return "the disk is full";
        default: return "the system refused it";
    }
}

const char* KindReason(mode_t mode) {
    if (S_ISLNK(mode)) return ErrorReason(ELOOP);
    if (S_ISDIR(mode)) return ErrorReason(EISDIR);
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    return "it is a device or socket, not a regular file";
}

// The log for appending: never through a symbolic link, never waiting (a
// FIFO with nobody reading), and only a regular file; -1 otherwise.
int OpenLog() {
    int fd = open(gPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        Trouble(ErrorReason(errno));
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Trouble(KindReason(info.st_mode));
        close(fd);
        return -1;
    }
    return fd;
}

// Before the screen opens: a log that could never be written is said at
// once, without creating the file.
void CheckLog() {
    struct stat info {};
    if (lstat(gPath, &info) == 0) {
        if (!S_ISREG(info.st_mode)) Trouble(KindReason(info.st_mode));
        else if (access(gPath, W_OK) != 0) Trouble(ErrorReason(errno));
        return;
    }
    if (errno != ENOENT) {
        Trouble(ErrorReason(errno));
        return;
    }
    char folder[kPathMax];
    std::snprintf(folder, sizeof folder, "%s", gPath);
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) std::snprintf(folder, sizeof folder, ".");
    else if (slash == folder) folder[1] = '\0';
    else *slash = '\0';
    if (access(folder, W_OK | X_OK) != 0) Trouble(ErrorReason(errno));
}

// Writes the held lines as "date time node N: message"; only open and write,
// so that it may run in a signal handler.
void WriteHeld() {
    int length = gHeldLength.exchange(0);
    if (length == 0) return;
    int fd = OpenLog();
    if (fd < 0) return;
    int node = gNode.load();
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && gHeld[end] != '\n') ++end;
        int tab = start;
        while (tab < end && gHeld[tab] != '\t') ++tab;
        char line[kLineMax];
        int n = 0;
        for (int i = start; i < tab && n < kLineMax - 1; ++i) line[n++] = gHeld[i];
        n = Put(line, n, " node ");
        n = node > 0 ? PutNumber(line, n, node) : Put(line, n, "?");
        n = Put(line, n, ": ");
        for (int i = tab + 1; i < end && n < kLineMax - 1; ++i) line[n++] = gHeld[i];
        line[n++] = '\n';
        if (write(fd, line, static_cast<std::size_t>(n)) != n) Trouble(ErrorReason(errno));
        start = end + 1;
    }
    close(fd);
}

void Hold(const char* message) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char line[kLineMax];
    int n = std::snprintf(line, sizeof line, "%s\t%s", stamp, message);
    if (n < 0) return;
    if (n > kLineMax - 2) n = kLineMax - 2;
    for (int i = 0; i < n; ++i)
        if (line[i] == '\n') line[i] = ' ';
    line[n++] = '\n';
    std::lock_guard<std::mutex> hold(gHeldLock);
    int at = gHeldLength.load();
    if (at + n > kHeldMax) {
        WriteHeld();
        at = 0;
    }
    std::memcpy(gHeld + at, line, static_cast<std::size_t>(n));
    gHeldLength.store(at + n);
    if (gNode.load() > 0) WriteHeld();
}

void Say(bool note, const char* format, va_list args) {
    char message[kLineMax];
    std::vsnprintf(message, sizeof message, format, args);
    if (note || gToFile) {
        Hold(message);
    } else {
        std::fprintf(stderr, "doorkit: %s\n", message);
        std::fflush(stderr);
    }
}

}  // namespace

void KitLogStart() {
    gToFile = false;
    gNode.store(0);
    gHeldLength.store(0);
    gStderrCallers = false;
    gTroubleTaken.store(false);
    gTroubleLength.store(0);
    gTroubleSaid.store(false);
    for (int port = 1; port <= 4; ++port) {
        char name[16];
        char value[16];
        std::snprintf(name, sizeof name, "COM%d", port);
        if (RawSetting(name, value, sizeof value) && std::strcmp(value, "stdio") == 0) gStderrCallers = true;
    }
    struct stat info {};
    if (fstat(STDERR_FILENO, &info) == 0 && S_ISSOCK(info.st_mode)) gStderrCallers = true;
    gToFile = gStderrCallers;
    // A value set but empty falls back here; the settings check says so.
    if (!RawSetting("LOG", gPath, sizeof gPath)) std::snprintf(gPath, sizeof gPath, "%s", kKitLogDefault);
    CheckLog();
}

void KitLogToFile() { gToFile = true; }

void KitLogCallerOnStdio() {
    gStderrCallers = true;
    gToFile = true;
}

void KitLogSayTrouble() { SayTroubleNow(); }

void KitWarn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(false, format, args);
    va_end(args);
}

void KitNote(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(true, format, args);
    va_end(args);
}

void KitLogNode(int node) {
    std::lock_guard<std::mutex> hold(gHeldLock);
    gNode.store(node > 0 ? node : 0);
    if (node > 0) WriteHeld();
}

// A signal handler cannot wait for the lock: it takes it when free and
// writes the whole lines held either way.
void KitLogFlush() {
    bool locked = gHeldLock.try_lock();
    WriteHeld();
    if (locked) gHeldLock.unlock();
}
