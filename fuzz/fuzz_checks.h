// What the fuzz targets of the serial drivers check with: a broken
// invariant names its line and stops the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define Check(ok) \
    do { \
        if (!(ok)) { \
            std::fprintf(stderr, "invariant at line %d broken\n", __LINE__); \
            std::abort(); \
        } \
    } while (0)

namespace fuzz {

// 'out' must appear in 'in' after position 'at', which moves past it.
inline void InOrder(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint8_t out) {
    while (at < in.size() && in[at] != out) ++at;
    Check(at < in.size());
    ++at;
}

}  // namespace fuzz
