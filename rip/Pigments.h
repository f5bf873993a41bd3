// Pigment tables and dye mixing.
//
// Subtractive mixing works on absorbances: a channel value becomes an
// absorbance through the absorption table A, absorbances of several dyes add,
// and the sum becomes a channel value again through the density table D. The
// tables come from the rendering layer once at start-up
// (init_pigment_tables) and are kept in the shared colour settings; start-up
// then hands them to the raster library (SetDyeTables, rip/RIPGlobals.h).
#pragma once

#include <cstdint>

// The process-wide colour settings record (only what the raster code uses).
struct PigmentColourSettings {
  const int16_t* absorption_table = nullptr;
  const uint8_t* density_table = nullptr;
  bool pick_up_underlying_colour = false;  // stroke flag
  bool colour_plus_white_amount = false;   // stroke pixels carry a white amount
};

// The one settings record, reached through this global pointer.
extern PigmentColourSettings* pigment_colour_settings;

// Fetches the absorption table, then the density table, from the rendering
// layer into the settings; true only when both are there. A missing table
// leaves the other one stored.
bool init_pigment_tables();

// Where init_pigment_tables fetches the tables from; the rendering layer by
// default. Passing nulls restores the default.
void SetPigmentTableSource(const int16_t* (*absorption)(), const uint8_t* (*density)());
// Tests: no tables in the settings, the rendering layer as the source.
void reset_pigment_tables_for_tests();

// Per channel (R, G, B): D[A[base] + ((A[dye] x strength) >> 16)]. Bits 24-31
// of the result are 0; those of the inputs are ignored. Without tables in the
// settings the base colour comes back unchanged.
uint32_t dye_mix_rgb(uint32_t base, uint32_t dye, uint16_t strength);

// The same with >> 13: up to almost eight times the dye's absorbance.
uint32_t dye_mix_rgb_x8(uint32_t base, uint32_t dye, uint16_t strength);

// The shared formula, for callers that hold their own table pointers:
// D[A[base channel] + ((A[dye channel] x strength) >> shift)] per channel.
inline uint32_t dye_mix_with_tables(const int16_t* a, const uint8_t* d, uint32_t base, uint32_t dye,
                                    uint32_t strength, int shift) {
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t ab = a[(base >> sh) & 0xFFu];
    const int32_t ad = a[(dye >> sh) & 0xFFu];
    const int32_t index = ab + ((ad * static_cast<int32_t>(strength)) >> shift);
    out |= static_cast<uint32_t>(d[index]) << sh;
  }
  return out;
}
