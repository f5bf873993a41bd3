// The mask modes of the dab state (also bits 0-3 of a merge run's mode
// word): how the top byte T of the pixels under a dab weights the paint.
#pragma once

#include <cstdint>

inline constexpr uint8_t kMaskNone = 1;       // no mask: the coverage alone
inline constexpr uint8_t kMaskSelection = 2;  // T is a selection: paint inside, by T / 255
// T is a transparency, or the selection inverted (paint outside): by (255 - T) / 255.
inline constexpr uint8_t kMaskInverted = 3;

// True for the two modes that read the top bytes under the dab.
constexpr bool is_masked_mode(int32_t mode) {
  return mode == kMaskSelection || mode == kMaskInverted;
}
