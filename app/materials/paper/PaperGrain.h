// The current paper: the grain that every grain-sensitive dab method, the
// wet layers and the grain effects read.
//
// A paper's grain is an 8-bit height field (larger is higher). Installing
// one builds the working tile: `rows` rows of `stride` bytes, each row's
// `columns` values followed by the same row again, cyclically, so that a
// reader takes a run of up to 240 values (one tile of the tile store) from
// any column without a wrap test; `stride` is the larger of columns + 240
// and 300. Contrast and brightness are baked in when the tile is built and
// inversion is applied in place, so sampling costs a copy only.
//
// Each install hands the brush engine what it reads of the paper through
// its host slots (the tile, its columns, rows and stride, the fixed grain
// position and the value range; BrushEngine/host/EngineHost.h); the grain
// rows and the directional switch are its host callbacks 58 and 59, which
// the area's wiring fills.
//
// Main thread only, between strokes: the engine's worker threads read the
// tile while a stroke paints, and nothing here changes it then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A stored grain item: a 22-byte header (kind 2 at 0, columns at 2, rows
// at 4, the byte offset of the values at 18, all in the machine's order
// once read), then rows x columns values, row after row.
constexpr size_t kPaperGrainHeaderBytes = 22;
std::vector<uint8_t> make_paper_grain_item(int16_t columns, int16_t rows,
                                           const std::vector<uint8_t>& values);

struct current_paper_state {
  std::string name;
  std::vector<uint8_t> tile;
  uint8_t* tile_pixels = nullptr;  // the engine's handle points here
  int16_t rows = 0, columns = 0, stride = 0;
  // The live grain position, subtracted from every sampled point.
  int16_t row_offset = 0, column_offset = 0;
  int32_t contrast = 0x10000;   // 16.16
  int32_t brightness = 0x8000;  // 16.16; 0.5 leaves the grain as stored
  uint8_t inverted = 0, directional = 0;
  uint8_t minimum = 0, maximum = 255, median = 128;
};
const current_paper_state& current_paper();

// Builds the tile from `item` with the current adjustments and makes it the
// engine's grain. False, and the current tile kept, for an item too short
// for its header or values, or with no rows or columns.
bool install_paper_grain(const uint8_t* item, size_t size, const std::string& name);

// `count` grain values from canvas point (row, column) rightwards, wrapped
// at the grain's size, the painted layer's position in its canvas added.
// Nothing is written while there is no grain.
void get_grain_row(int16_t row, int16_t column, int16_t count, uint8_t* out);

// Stored for the next install; they do not rebuild the current tile.
void set_paper_contrast(int32_t contrast);
void set_paper_brightness(int32_t brightness);
// Inverts the tile in place (its value range onto itself) when the flag
// changes.
void set_paper_inverted(bool inverted);
void set_directional_grain(uint8_t on);
uint8_t get_directional_grain();

// The paper start-up makes current while no paper library is read: a
// fine-toothed drawing paper of our own, 128 x 128.
constexpr const char* kDefaultPaperName = "Basic Paper";
std::vector<uint8_t> default_paper_grain_item();
bool install_default_paper();

void reset_paper_grain_for_tests();
