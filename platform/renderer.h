// Our own rendering layer: the pigment tables of subtractive (dye) mixing.
//
// This is a stand-in written for this program, not the maker's rendering
// framework: the table contents below are our own choice, so colours mixed
// through them differ from those of other builds. What callers rely on is
// the contract, which this layer keeps:
//
//   - the absorption table A has 256 signed 16-bit entries, indexed by a
//     channel value 0..255, giving that channel's absorbance;
//   - the density table D has unsigned bytes indexed by an absorbance and
//     gives a channel value back;
//   - D[A[c]] = c for every channel value c, so mixing in no dye leaves a
//     colour unchanged;
//   - D covers every index the dye formulas can form: a sum of one absorbance
//     and up to eight times another (kDensityTableLength > 9 x kMaxAbsorbance);
//   - both tables are built once, never change and live for the whole
//     process, so any thread may read them.
//
// Formulas. Absorbances are optical densities (base 10) in units of 1/1024,
// with the channel value c read as the transmittance (c + 1) / 256:
//
//   A[c] = round(1024 x log10(256 / (c + 1)))        A[255] = 0, A[0] = 2466
//   D[a] = clamp(round(256 x 10^(-a / 1024) - 1), 0, 255)
//
// and then D[A[c]] := c for every c, which fixes the rounding of the inverse.
// A is strictly decreasing, so those entries never collide; indices beyond
// every absorbance of a channel give black.
//
// Wet paint, depth combination and impasto lighting belong to the same layer
// and are added with the code that calls them.
#pragma once

#include <cstdint>

namespace Renderer {

// The largest absorbance, A[0].
inline constexpr int32_t kMaxAbsorbance = 2466;
// Entries of the density table: indices 0 .. 9 x kMaxAbsorbance.
inline constexpr int32_t kDensityTableLength = 9 * kMaxAbsorbance + 1;

// 256 signed 16-bit absorbances; never null.
const int16_t* getAbsorptionTable();

// kDensityTableLength channel values; never null.
const uint8_t* getDensityTable();

}  // namespace Renderer
