// Token builders shared by the Tonebridge tests.
#pragma once

#include "app/colour/TonebridgeCompiler.h"

namespace tonebridge_test {

// Token codes the tests use by name.
inline constexpr int16_t kRed = 16, kGreen = 17, kBlue = 18, kSecondRed = 30;
inline constexpr int16_t kX = 64, kMin = 66, kMix = 73, kSwap = 74, kAverage = 83;
inline constexpr int16_t kNoise = 84, kRowRandom = 85, kGrain = 87, kDistance = 88, kDirection = 89;

inline TonebridgeToken tok(int16_t code, int16_t value = 0, const char* name = "") {
  TonebridgeToken t;
  t.code = code;
  t.value = value;
  t.name = name;
  return t;
}

inline TonebridgeToken var(const char* name) {
  return tok(kToneVariable, 0, name);
}

}  // namespace tonebridge_test
