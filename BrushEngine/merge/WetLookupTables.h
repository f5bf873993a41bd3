// The watercolour layer's two lookup tables between channel values and
// optical densities (the packed 10-bit densities of rip/PackedDensity.h).
//
//   density[c]     256 int16: 1023 for c = 0, else
//                  trunc(-log10(c / 255) x 1024 / 3 + 0.5), so 255 -> 0 and
//                  1 -> 821
//   absorption[s]  10000 bytes by density sum s:
//                  trunc(min(255, max(0, 255 x 10^(-3 s / 1024))) + 0.5), so
//                  0 -> 255, 821 -> 1 and every s from 925 on -> 0
//
// Density 1024 stands for an optical density of 3, so absorption[density[c]]
// gives c back (or a neighbour for 26 of the 255 values). These are the
// watercolour layer's own tables, kept in the engine because its wet merges
// and renderers read them; the rendering layer's pigment tables
// (platform/renderer) are different and keep their contents.
//
// Built once, by whichever thread asks first (building is serialised); read
// from any thread after. Nothing builds them at start: a run that never
// paints wet leaves them unmade.
#pragma once

#include <cstdint>

inline constexpr int32_t kAbsorptionTableSize = 10000;

// Builds both when missing; false when memory is short (then neither exists).
bool build_wet_lookup_tables();
// The tables, built when needed; null when they cannot be had.
const int16_t* wet_density_table();
const uint8_t* wet_absorption_table();

void reset_wet_lookup_tables_for_tests();
