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
// position and the value range; BrushEngine/EngineHost.h); the grain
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

#include "app/services/Status.h"
#include "platform/os/memory.h"

// A stored grain item: a 22-byte header (kind 2 at 0, columns at 2, rows
// at 4, the byte offset of the values at 18, all in the machine's order
// once read), then rows x columns values, row after row. Items of the older
// kind hold one 32-bit pixel per cell instead (blue in bits 0-7, green 8-15,
// red 16-23), whose grey is the value.
constexpr size_t kPaperGrainHeaderBytes = 22;
std::vector<uint8_t> make_paper_grain_item(int16_t columns, int16_t rows,
                                           const std::vector<uint8_t>& values);
std::vector<uint8_t> make_older_paper_grain_item(int16_t columns, int16_t rows,
                                                 const std::vector<uint32_t>& pixels);

// The widest grain: its stride (columns + 240) must fit the engine's
// 16-bit slot.
constexpr int32_t kLargestGrainColumns = 32767 - 240;

// The paper's data sources.
inline constexpr int32_t kPaperBrightnessSource = 245;
inline constexpr int32_t kPaperColumnsSource = 246;
inline constexpr int32_t kPaperContrastSource = 247;
inline constexpr int32_t kPaperDirectionalSource = 248;
inline constexpr int32_t kPaperInvertSource = 250;
inline constexpr int32_t kPaperNameSource = 251;
inline constexpr int32_t kPaperPreviewSource = 252;
inline constexpr int32_t kPaperRowsSource = 253;
inline constexpr int32_t kPaperScaleSource = 254;

// Messages of the general table.
constexpr int16_t kUnusableGrainMessage = 91;
constexpr int16_t kNoMemoryMessage = 11;

// The tile's memory is asked of the platform heap, so that a heap that
// refuses it reaches the install as the refusal it is.
using GrainTile = std::vector<uint8_t, bw::platform::HeapAllocator<uint8_t>>;

struct current_paper_state {
  std::string name;
  GrainTile tile;
  uint8_t* tile_pixels = nullptr;  // the engine's handle points here
  int16_t rows = 0, columns = 0, stride = 0;
  // The live grain position, subtracted from every sampled point.
  int16_t row_offset = 0, column_offset = 0;
  // Kept by the grain-origin commands; copied into the live position at
  // every install.
  int16_t stored_row_origin = 0, stored_column_origin = 0;
  int32_t scale = 0x10000;      // 16.16
  int32_t contrast = 0x10000;   // 16.16
  int32_t brightness = 0x8000;  // 16.16; 0.5 leaves the grain as stored
  uint8_t inverted = 0, directional = 0;
  // The paper library holds items of the older kind (32-bit pixels).
  uint8_t older_kind = 0;
  // Set at every install and inversion; the paper library writes it out.
  uint8_t library_modified = 0;
  uint8_t minimum = 0, maximum = 255, median = 128;
};
const current_paper_state& current_paper();

// Builds the tile from `item` with the current adjustments (the scale by
// resampling, unless the library is of the older kind) and makes it the
// engine's grain, named `name`. Fails with message 91, the current paper
// kept, for an item too short for its header or values, with no rows or
// columns, or wider than kLargestGrainColumns; with message 11, the
// current paper kept, when the tile's memory cannot be had. A scale the
// resampler cannot follow installs the grain at its stored size.
Status install_paper_grain(const uint8_t* item, size_t size, const std::string& name);

// `count` grain values from canvas point (row, column) rightwards, wrapped
// at the grain's size, the painted layer's position in its canvas added.
// Nothing is written while there is no grain or for a count of 0 or less.
void get_grain_row(int16_t row, int16_t column, int16_t count, uint8_t* out);
// The same walk without the painted layer's position, each value in all
// four bytes of a 32-bit pixel (icons and previews).
void get_grain_row_pixels(int16_t row, int16_t column, int16_t count, uint32_t* out);

// Stored for the next install and published to their data sources (254
// scale, 247 contrast, 245 brightness); they do not rebuild the current
// tile.
void set_paper_scale(int32_t scale);
void set_paper_contrast(int32_t contrast);
void set_paper_brightness(int32_t brightness);
// Inverts the tile in place (its value range onto itself) when the flag
// changes, publishes it (250) and marks the art materials changed.
void set_paper_inverted(bool inverted);
void set_directional_grain(uint8_t on);
// The live grain position (rows and columns subtracted from every sampled
// point) until the next install puts the stored origin back.
void set_grain_position(int16_t row, int16_t column);
// The stored grain origin, which every install copies into the live
// position, and the live position with it (a whole-movie operation moves
// the grain from frame to frame so).
void set_grain_origin(int16_t row, int16_t column);
uint8_t get_directional_grain();
// Whether the current library's items are of the older kind.
void set_paper_older_kind(bool older);
// A paper was added to the library.
void mark_paper_library_modified();
// The library opened holds no change of the user's (no 'MODI' marker).
void clear_paper_library_modified();
// Makes `name` the current paper's name (the install keeps it too).
void set_current_paper_name(const std::string& name);
const std::string& get_current_paper_name();
// The paper's values to their data sources after a library change: 252
// (preview) false, 251 the name, 253 rows, 246 columns, 254 scale, 247
// contrast, 245 brightness.
void publish_paper_values();
// A stored paper name as the user reads it: a string-table reference
// resolved, any other name as it is.
std::string display_paper_name(const std::string& name);

// The paper start-up makes current while no paper library is read: a
// fine-toothed drawing paper of our own, 128 x 128.
constexpr const char* kDefaultPaperName = "Basic Paper";
std::vector<uint8_t> default_paper_grain_item();
bool install_default_paper();

void reset_paper_grain_for_tests();
