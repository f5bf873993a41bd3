// The mask modes of the dab state (also bits 0-3 of a merge run's mode
// word): how the top byte T of the pixels under a dab weights the paint.
#pragma once

#include <cstdint>

inline constexpr uint8_t kMaskNone = 1;  // no mask: the coverage alone
// By T / 255: where T is the canvas's selection mask (0 fully selected),
// this paints the outside of the selection (drawing mode 1).
inline constexpr uint8_t kMaskSelection = 2;
// By (255 - T) / 255: a layer's opacity, or the inside of the canvas's
// selection (drawing mode 2).
inline constexpr uint8_t kMaskInverted = 3;

// True for the two modes that read the top bytes under the dab.
constexpr bool is_masked_mode(int32_t mode) {
  return mode == kMaskSelection || mode == kMaskInverted;
}
