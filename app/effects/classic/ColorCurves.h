// The colour curves of Correct Colors: one curve for each of red, green
// and blue and a master curve over all three (channel 0 red, 1 green, 2
// blue, 3 master), each an output level and a 16.16 fraction of full scale
// for every input level. A curve is made from gamma and contrast settings,
// straight segments, a bend around a grabbed level, or a five-knot spline;
// the red, green and blue curves also from black and white points found in
// the target. The curves become the shared tone tables (ToneTables.h): each
// colour's table is its curve followed by the master curve, and the master
// curve alone maps the mask byte.
//
// Dialog 307 (CorrectColorsDialog.cpp) edits the curves while the document
// previews them.
//
// Script: "correct_colors" followed by 32 "hex_data" lines of 32 bytes, the
// four tables red, green, blue and master (record type 220, 1032 bytes,
// needing a document); played back, the tables map the paint target.
//
// The curves exist while Correct Colors runs; the editor's choices (mode,
// channel, bend width, the two point colours) keep from one run to the next.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int kCurveRed = 0, kCurveGreen = 1, kCurveBlue = 2, kCurveMaster = 3;
// The editor's modes: gamma and contrast, a bend of the grabbed curve,
// freehand drawing, the five-knot spline.
inline constexpr int16_t kCurveModeGammaContrast = 1, kCurveModeBend = 2, kCurveModeFreehand = 3,
                         kCurveModeSpline = 4;
// The progress message of the black and white points' scan (table 1).
inline constexpr int16_t kFindPointsProgressEntry = 167;

struct ColorCurve {
  int16_t gamma = 50;     // 0..100, 50 neutral
  int16_t contrast = 50;  // 0..100, 50 neutral
  int16_t knots[5] = {};  // spline offsets -100..100 at inputs 0, 64, 128, 192, 255
  int32_t fraction[256] = {};
  int16_t level[256] = {};
};

struct CurveEditorState {
  int16_t mode = kCurveModeGammaContrast;
  int16_t channel = kCurveMaster;   // 0..3
  int16_t bend_width = 128;         // 1..256
  uint32_t black_point = 0x000000;  // 0xRRGGBB
  uint32_t white_point = 0xFFFFFF;
  // The bend in progress.
  int16_t bend_level = -1;
  int16_t bend_first = 0, bend_last = 0;
  int16_t bend_start_level = 0;
  int32_t bend_copy[256] = {};
  // The last freehand point, which a Shift-press joins by a line (none
  // until one is set; kept from one run to the next).
  bool freehand_known = false;
  int16_t freehand_in = 0, freehand_out = 0;
};

ColorCurve* color_curves();  // the four
CurveEditorState& curve_editor_state();

void init_color_curve(ColorCurve* curve);
// All four to the identity, the tables rebuilt and identity, the bend
// forgotten.
void reset_color_curves();
// Fraction and level from the curve's gamma and contrast.
void compute_gamma_contrast_curve(ColorCurve* curve);
// A straight line from (x0, y0) to (x1, y1) on the channel's curve;
// nothing when x0 = x1.
void set_curve_segment(int channel, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The red, green and blue curves from the black-point and white-point
// colours; the tables rebuilt.
void curves_from_black_white_points();
// The black-point and white-point colours from the target's pixels: the
// levels inside which all but 0.5 % of them lie, per channel. A target of
// fewer than 200 pixels takes its darkest and lightest levels. The scan
// shows the watch cursor and a progress dialog (entry 167 of table 1)
// that cannot cancel it; the cursor is left for the caller to set again.
// False without a target or its rows, the colours unchanged; *status, when
// given, says why (out of memory when the rows cannot be held or read).
bool find_black_white_points(Status* status = nullptr);
// The bend: grabbing the channel's curve at `level`, then moving it toward
// `target_level` with a smooth falloff over the bend width.
void start_curve_bend(int16_t level, int channel);
void bend_curve(int16_t target_level);
// The five-knot spline of one channel, or of red, green and blue (-1).
void compute_spline_curves(int channel);
// The four tone tables from the curves, and the identity flag.
void build_tone_tables_from_curves();
void update_curves_identity_flag();

// Auto-painting's tonal correction: the curves reset, the current
// channel's curve set from gamma and contrast (0..100), and the target
// mapped without undo or progress. The tables are the identity afterwards.
Status apply_gamma_contrast_correction(int16_t gamma, int16_t contrast);

// The four tone tables as the record holds them: red, green, blue, then
// the master curve's, 256 bytes each.
void copy_correct_colors_tables(uint8_t out[4 * 256]);

inline constexpr int16_t kCorrectColorsDialog = 307;
// The menu's entry (entry point "correct_colors_command"): dialog 307 edits
// the curves in one of four modes (gamma and contrast, a bend with the
// black and white points, freehand, a five-knot spline) while the document
// previews them; OK maps the paint target through them as one undo step
// and records "correct_colors"; Cancel changes nothing. Success also when
// nothing was to be done; cancelled() on Cancel or a cancelled run;
// otherwise the failure, for the caller to show once.
Status correct_colors_command();

// The script command and the menu's entry point.
void register_correct_colors();
void reset_color_curves_for_tests();

}  // namespace bw::effectsclassic
