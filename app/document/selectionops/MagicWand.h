// The magic wand's colour model: its options, the colours a click sampled
// and the match table the fill asks whether a colour belongs to the
// selection.
//
// Colours are quantised into a cube of 64 x 32 x 64 cells (red and green by
// value >> 2, blue by value >> 3), red varying fastest, then blue, then
// green: cell (r >> 2) + ((b >> 3) << 6) + ((g >> 2) << 11). The sampled
// colours mark cells of a one-bit set; the match table (one byte per cell)
// holds 255 on the sampled cells grown by the tolerance's reach along each
// axis (a box around each sample, stopping at the cube's ends), falling by
// the feather's falloff per cell step of city-block distance around them.
// The table is rebuilt lazily: a new sample, an option change or the edge
// softening marks it stale.
//
// The click itself, which fills the mask through the fill region, is the
// tools' (app/tools/MagicWandClick.h).
//
// Main thread only; one work area for the application.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/GeometryTypes.h"

class canvas;
class picture;

inline constexpr int32_t kWandCubeCells = 64 * 32 * 64;
inline constexpr int32_t kWandSampleBytes = kWandCubeCells / 8;
// The undo entry of a click.
inline constexpr int16_t kUndoMagicWand = 252;
using bw::scriptcore::kRecordMagicWandDown;
using bw::scriptcore::kRecordMagicWandOptions;
inline constexpr int32_t kMagicWandDownLength = 16;
inline constexpr int32_t kMagicWandOptionsLength = 20;
// Data sources of the options.
inline constexpr int16_t kDataSourceWandAntialias = 329;
inline constexpr int16_t kDataSourceWandContiguous = 330;
inline constexpr int16_t kDataSourceWandFeather = 331;
inline constexpr int16_t kDataSourceWandTolerance = 333;
inline constexpr int32_t kWandMostOptionValue = 0x00FF0000;  // 255.0 in 16.16

// How a click combines with the selection.
enum : int16_t { kWandStyleNew = 0, kWandStyleAdd = 1, kWandStyleSubtract = 2 };

struct WandOptions {
  int32_t tolerance = 0;  // 16.16, 0 .. 255
  int32_t feather = 0;    // 16.16, 0 .. 255
  int16_t antialias = 0;
  int16_t contiguous = 1;
  int16_t sel_style = kWandStyleNew;
};
const WandOptions& wand_options();

// Derived from the options: cells of growth along red, blue and green (blue
// scaled to its 32 cells), and the fall per cell step along each.
struct WandReach {
  int32_t red = 0, blue = 0, green = 0;
  int32_t falloff = 255;
};
WandReach wand_reach();

// Each stores the value (held to its range), tells its data source and
// marks the match table stale.
void set_wand_tolerance(int32_t value);
void set_wand_feather(int32_t value);
void set_wand_antialias(bool on);
void set_wand_contiguous(bool on);
void set_wand_sel_style(int16_t style);
// The wand's plain-click setting in the tools' numbering (2 new, 1 add, 0
// subtract); 2 until something sets it.
int16_t wand_selection_setting();
void set_wand_selection_setting(int16_t setting);

// The cube cell of a 24-bit colour (0x00RRGGBB; the top byte is ignored).
int32_t wand_cell_of(uint32_t colour);

// Clears the sample set, the match table and the click state; called when
// the document changes, the tool is switched and at start-up.
void reset_magic_wand_buffers();
// Empties the sample set (a click starting a new sample).
void clear_wand_samples();
// Marks the colour's cell in the sample set.
void enter_wand_sample(uint32_t colour);
// Enters the pixel at (x, y) of the target and each of its four neighbours
// that lies inside it.
void enter_wand_samples_around(picture* target, int32_t x, int32_t y);
// Every pixel of the rectangle (target coordinates, clipped to it).
void enter_wand_samples_in(picture* target, const QDRect& rect);
bool wand_has_samples();
bool wand_sample_marked(int32_t cell);

// The click that sampled: the target and the point (target coordinates)
// and whether its samples still wait to be selected.
// `limit` (target coordinates) bounds the fill while `use_limit` is set.
struct WandClickState {
  picture* target = nullptr;
  int32_t h = 0, v = 0;
  bool sample_pending = false;
  QDRect limit{0, 0, 0, 0};
  bool use_limit = false;
};
WandClickState& wand_click_state();

// Rebuilds the match table when it is stale; its cell's value.
void rebuild_wand_match_table();
uint8_t wand_match_at(int32_t cell);
// The fill's test: the colour's cell matches at all.
bool wand_colour_matches(uint32_t colour);
// The mask byte a pixel's colour gives: 255 - v, or v when subtracting,
// where v is the colour's match, interpolated between the eight cells
// around it by its place inside its cell when the feather is on.
uint8_t wand_match_value(uint32_t pixel);

// Softens the edge of the canvas's selection inside `rect` (canvas
// coordinates): every selected pixel next to an unselected one takes the
// mean of its match (through a blurred match table) and its eight
// neighbours' mask bytes. False when its rows cannot be had (nothing done).
bool soften_wand_edge(canvas* document, const QDRect& rect);

// Byte-wise OR and AND of two spans into the first; a bit string shifted
// by n bits toward its end (n < 0: toward its start), vacated bits 0.
void or_bytes(uint8_t* destination, const uint8_t* source, size_t count);
void and_bytes(uint8_t* destination, const uint8_t* source, size_t count);
void shift_bits(const uint8_t* source, uint8_t* destination, uint8_t* scratch, size_t bytes,
                int32_t n);

void reset_magic_wand_for_tests();
