// Make Paper: a paper made from a formula rather than from the canvas. The
// grain is a halftone screen: a square lattice of cells of side `spacing`
// turned by `angle`, in which each pixel's height is the rank of a spot
// function's value at the pixel's place in its cell. The tile is the
// lattice's own period, so it repeats without a seam.
//
// With a = round(s cos t), b = round(s sin t) (a = 1 when both are 0), a cell
// holds N = a^2 + b^2 pixel places and the tile is P = N / gcd(a, b) pixels on
// each side. The work and memory grow with P^2: when the tile store cannot
// give 17 N + 5 P^2 + 128,000 bytes, the angle falls back towards 0 or a
// right angle, where P is the spacing itself.
//
// Ranks: the classes are put in the order of compare_paper_cells
// (PaperCellShapes.h: the larger value first, values within 0.001 by the
// angle of the place in its cell, the larger first) by a stable merge sort
// from class order, so that the order is the same on every run. Rank r gets
// the grey floor(256 (r + 1) / (N + 1)). The spot functions are the paper
// cell shapes.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"
#include "platform/toolbox/modal_dialog.h"

inline constexpr int16_t kMakePaperDialog = 108;
inline constexpr int16_t kSpotFunctionMenu = 97;
inline constexpr int16_t kFirstSpotFunction = 1;
inline constexpr int16_t kLastSpotFunction = 8;

// The settings, kept while the application runs; the memory fallback may
// change the angle.
struct make_paper_settings {
  float spacing = 5.0f;  // pixels
  int16_t function = 1;  // 1-8
  float angle = 0.0f;    // radians
};
make_paper_settings& make_paper_state();

struct screen_request {
  int16_t function = 1;
  float angle = 0.0f;
  float spacing = 5.0f;
};

using SpotFunction = float (*)(float e, float f);
// Function 1-8, null for any other number.
SpotFunction spot_function(int16_t function);

// Rounded half away from zero, held to 16 bits.
int16_t round_half_away(double x);
// By repeated subtraction; gcd(x, 0) = |x|, gcd(0, y) = |y|.
int32_t int_gcd(int32_t x, int32_t y);
// The side of the tile a request makes (P).
int64_t screen_period(float spacing, float angle);

// The grain item (PaperGrain.h) of the request, after any memory fallback
// (which writes the angle it fell back to into the request); empty when
// even 0 or a right angle cannot be had.
std::vector<uint8_t> synthesize_screen_grain(screen_request* request, SpotFunction function);
// The same for function, spacing and angle: the function number is kept in
// the settings, a fallback angle too. Message 11 when nothing can be made;
// message 562 before any work when the tile is past what a paper library
// can store (16 MiB).
Result<std::vector<uint8_t>> make_paper_grain(int16_t function, float spacing, float* angle);

// Dialog 108 over live copies of the settings: the name, the spacing (1 to
// 100) and angle (0 to pi, shown in degrees) sliders, the spot function
// pop-up (menu 97) and the tiled preview. OK takes no empty name; a name
// past 31 characters is said so (alert 335) and the dialog stays. On OK
// the live values are copied out; false when cancelled.
bool make_paper_dialog(std::string* name, make_paper_settings* settings);

// The menu command: the name and settings asked in dialog 108 (with a tiled
// preview), the paper added to the current library and the selectors
// reloaded. A failure has been shown when it answers; a cancel answers the
// cancelled status.
Status make_paper();

// Repeats a grey image (w x h values, row after row) over the canvas's
// rectangle from its top-left corner: ceil(width / w) columns and
// ceil(height / h) rows of tiles, the last ones clipped to the rectangle.
void tile_pixmap_into_rect(const uint8_t* grey, int32_t w, int32_t h,
                           bw::platform::DialogCanvas& canvas);

// The menu entry "run_make_paper_dialog".
void register_make_paper();
void reset_make_paper_for_tests();
