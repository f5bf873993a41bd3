// The gradient editor: the current gradient edited as a control-point ramp
// (kind 3) of 2 to 24 colour stops on a bar, with a segment between each
// two stops (its blend, linear flag and the midpoint where its marker
// sits). Every change is stored into the current ramp at once and the table
// rebuilt, so the palette's previews follow the editing; OK keeps the
// result under the gradient's old name (it is not written to the library),
// Cancel chooses the gradient of that name again from the library.
//
// The editor's points and segments are file-level state kept between
// openings and rebuilt from the current ramp each time the dialog opens and
// whenever a control-point gradient is made current.
//
// Bar geometry: the bar is {top 16, left 7, bottom 32, right 192} inside
// dialog item 3; with L = 184 a position p (16.16, 0 to 1.0) lies at column
// left + p x L rounded to the nearest.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/materials/GradientRamp.h"
#include "app/services/Status.h"

inline constexpr int32_t kMostRampPoints = 24;
inline constexpr int32_t kBarTop = 16, kBarLeft = 7, kBarBottom = 32, kBarRight = 192;
inline constexpr int32_t kBarSpan = kBarRight - kBarLeft - 1;

struct GradientEditorState {
  std::array<RampPoint, kMostRampPoints> points{};
  std::array<RampSegment, kMostRampPoints> segments{};
  int32_t count = 0;
  int32_t selected_point = -1;
  int32_t selected_segment = -1;
  bool linear = true;
  int32_t bias_value = 0x10000;  // the slider: 1.0 - bias / 3
  int16_t blend = kBlendRgb;
  bool open = false;  // the dialog is up
};
GradientEditorState& gradient_editor();

// Fills the editor from the current ramp: a control-point ramp's points, a
// colour list of at most 24 colours as evenly spaced linear points, else
// the two default points (background colour to current colour).
void load_ramp_points();
// The current ramp becomes a control-point ramp of the editor's points
// (a new one when there is none); its type, order, angle and spirality stay.
void store_ramp_points();
// The editor takes the current ramp's points when it is a control-point
// ramp the editor can hold.
void copy_ramp_points_from_current();
// The editor's ramp's colour at a position, not folded by the order.
uint32_t point_ramp_color_unfolded(int32_t position);

// The bias slider's value for a bias and back (bias = 3.0 - 3 x value).
int32_t bias_from_slider(int32_t value);
int32_t slider_from_bias(int32_t bias);
// A position's bar column (relative to the bar's left) and a column's
// position.
int32_t bar_column_of(int32_t position);
int32_t bar_position_of(int32_t column);

// The editing operations, each stored into the ramp at once.
void editor_select_point(int32_t index);
void editor_select_segment(int32_t index);
// A press in the bar at (h, v) relative to item 3: a point or segment
// marker selects it (an inner point is then dragged), elsewhere in the bar
// a new point is made there (coloured with the current colour when
// `option`) and dragged; true when a point is being dragged.
bool editor_press_bar(int32_t h, int32_t v, bool option);
// The dragged point follows the mouse to column h (relative to item 3),
// swapping with a neighbour it passes (the selection follows).
void editor_drag_to(int32_t h);
// A key with a point selected: Home, End, Tab, the arrows and Delete (see
// the editor's table); false for keys the editor leaves to the dialog.
bool editor_key(uint8_t char_code);
void editor_toggle_linear();
void editor_set_bias_value(int32_t value);
void editor_set_blend(int16_t blend);
// After the colour picker changed the colour it edits: the selected point
// takes it.
void editor_color_changed();

// The "MenuGradientsPal|Edit_Gradient" command: dialog 32 over the editor.
Status edit_gradient();

// --- Express in Image ---------------------------------------------------------

// The Express in Image bias (0 to 1.0), kept for the run.
double express_in_image_bias();
void set_express_in_image_bias(double bias);
// One row of the luminance map: every pixel's colour becomes the table's
// entry for its luminance shifted by the bias (b = trunc(bias x 65536 +
// 0.5)); the top byte stays.
void express_row(uint32_t* row, int32_t count, const uint32_t* table, int32_t b);
// The command: dialog 38 with a live preview, then the pass under undo and
// progress, recorded as "new_express_in_image". With `ask` false (playback)
// the stored bias is used without a dialog.
Status express_in_image(bool ask);
// The older pass ("express_in_image" played back): no bias, no dialog.
Status express_in_image_without_bias();

void reset_gradient_editor_for_tests();
