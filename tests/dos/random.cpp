// RANDOM OUTPUT: the random generator's draws for the suite's seeds, one
// line a seed, into OUTPUT.
#include "dos/dos_output.h"
#include "platform/program.h"
#include "support/random_draws.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    int out = OutputCreate(argv[1]);
    if (out < 0) return 1;
    for (std::uint32_t seed : kRandomDrawSeeds) OutputLine(out, RandomDrawLine(seed));
    OutputClose(out);
    return 0;
}
