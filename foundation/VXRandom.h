// The process-wide seeded pseudo-random sequence (linear congruential,
// state = state * 1103515245 + 12345 modulo 2^32). The state is 0 at start-up.
// Not synchronised: one thread at a time.
#pragma once

#include <cstdint>

// Advances the state and returns it.
uint32_t VXRandom();
void VXSetRandomSeed(uint32_t seed);
