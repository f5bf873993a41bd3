// The grid settings kept between runs: the display grid's settings, the
// perspective grid's record and a trailing word, stored as the 68-byte
// 'GRST' resource named "CurrentGrid" in the primary resource file. They
// are read once at start-up and written back at quit; a missing or short
// resource leaves the built-in defaults.
//
// The stored form is big-endian like every other resource (the 'GRST'
// flipper swaps the same fields):
//   0  display grid, 36 bytes: offset x, offset y, spacing x, spacing y,
//      thickness (floats), line colour, background colour (0x00RRGGBB),
//      kind, unit x, unit y, unit of thickness (16-bit)
//   36 perspective grid, 28 bytes (PerspectiveGridRecord, in its order)
//   64 trailing word (32-bit)
// The shown switch is not stored: a run starts with the grid hidden.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/document/view/ViewOverlays.h"

inline constexpr uint32_t kGridSettingsType = 0x47525354;  // 'GRST'
inline constexpr const char* kCurrentGridName = "CurrentGrid";
inline constexpr size_t kGridSettingsBytes = 36;
inline constexpr size_t kCurrentGridBytes = 68;

// The perspective grid as the grid settings keep, publish and preset it;
// what the points mean belongs to the perspective-grid tool.
struct PerspectiveGridRecord {
  uint8_t reserved = 0;
  uint8_t shown = 0;  // the grid shown is the perspective one
  int16_t a_first = 100;
  int16_t a_second = 400;
  int16_t b_first = 400;
  int16_t b_second = 100;
  uint8_t show_horizontal = 1;
  uint8_t show_vertical = 1;
  int16_t reserved2 = 0;
  int16_t spacing = 100;  // pixels
  uint32_t horizontal_colour = 0x008080FF;
  uint32_t vertical_colour = 0x008000FF;
  int16_t reserved3[2] = {-250, 1};
};

PerspectiveGridRecord& perspective_grid_record();
// The word stored after the two records (1 by default).
uint32_t& current_grid_trailing_word();

// The 36 bytes of a settings record, and back; the shown switch and the
// transparent byte are not part of them.
std::array<uint8_t, kGridSettingsBytes> encode_grid_settings(const GridSettings& g);
void decode_grid_settings(const uint8_t* bytes, GridSettings* g);

std::array<uint8_t, kCurrentGridBytes> encode_current_grid();
// Takes the display grid (keeping its shown switch), the perspective record
// (its shown byte becomes the display grid's perspective flag) and the
// trailing word from stored bytes.
void decode_current_grid(const uint8_t* bytes);

// Reads "CurrentGrid" from the resource file `file`; false (defaults kept)
// when there is none of 68 bytes.
bool load_current_grid_from(int16_t file);
// Writes "CurrentGrid" into `file`, replacing the one there; false when it
// could not be written.
bool save_current_grid_to(int16_t file);
// The same on the primary resource file.
bool load_current_grid();
bool save_current_grid();

void reset_grid_record_for_tests();
