// A seedable random generator that gives the same numbers on both builds
// for the same seed (32-bit xorshift, nothing the host's library chooses).
#pragma once

#include <cstdint>

// Starts the sequence that 'seed' names; every seed, 0 included, gives one.
void RandomSeed(std::uint32_t seed);
// Seeds from the date, the time to the hundredth and the node, so that two
// nodes started in the same second still draw apart.
void RandomSeedFromClock();
// The next number of the sequence, 1 to 2^32 - 1. Unseeded, the sequence of
// seed 0.
std::uint32_t RandomNext();
// A number from 'low' to 'high', both included, every one as likely; 'low'
// when 'high' is below it.
std::int32_t RandomBetween(std::int32_t low, std::int32_t high);
