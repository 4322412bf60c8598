// A fault ends the door through the one way out whichever thread raised it:
// the steps that put the outside back run, then the process dies of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/host/endpoint.h"
#include "platform/host/memory_endpoint.h"
#include "platform/pc/bus.h"
#include "platform/program.h"

namespace {

EndpointOps gFaulting;
const EndpointOps* gMemory = nullptr;

void SayRestored(Endpoint&) {
    const char said[] = "the outside was put back\n";
    if (write(STDERR_FILENO, said, sizeof said - 1) < 0) _exit(4);
}

// The bus thread asks every endpoint what to wait on: a real fault there.
int FaultOffTheMainThread(Endpoint& e, pollfd* fds, int max, bool wantSend) {
    if (gettid() != getpid()) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
    }
    return gMemory->pollSet(e, fds, max, wantSend);
}

void FaultOnTheBusThread() {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    setenv("DOORKIT_CONSOLE", "headless", 1);
    char name[] = "testdoor";
    char* argv[] = {name, nullptr};
    PlatformStart(1, argv);
    BusStop();
    Endpoint* e = MemoryEndpointAttach(1);
    gMemory = e->ops;
    gFaulting = *e->ops;
    gFaulting.pollSet = FaultOffTheMainThread;
    gFaulting.restore = SayRestored;
    e->ops = &gFaulting;
    BusStart();
    BusWake();
    // The PC's interrupt tick may end a sleep early.
    for (time_t until = time(nullptr) + 10; time(nullptr) < until;) sleep(1);
    _exit(3);  // the bus never faulted
}

TEST(FaultRestore, AFaultOnTheBusThreadTakesTheOneWayOut) {
    // Killed by the fault, or ended by a sanitizer that reports it: either
    // way after the restore steps ran.
    auto diedOfIt = [](int status) { return !(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)); };
    EXPECT_EXIT(FaultOnTheBusThread(), diedOfIt, "the outside was put back");
}

}  // namespace
