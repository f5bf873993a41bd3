#include "foundation/VXRandom.h"

namespace {
uint32_t gRandomState = 0;
}

uint32_t VXRandom() {
  gRandomState = gRandomState * 1103515245u + 12345u;
  return gRandomState;
}

void VXSetRandomSeed(uint32_t seed) {
  gRandomState = seed;
}
