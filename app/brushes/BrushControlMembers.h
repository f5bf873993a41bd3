// The brush-control commands beyond size and shape: opacity and grain,
// spacing, placement and rake, the bristle controls, the on/off stroke
// options, cloning and colour variability, feature size, damping, cubic
// intermediates, boost and the deformable bristles. Each is a row of the
// one brush-control command table (BrushControls.h) with its playback,
// and, where a palette control drives it, a legacy command name that runs
// its setter and commit. Align to path is a global option kept here too.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "platform/os/signals.h"

// The variant's colour settings changed: the colour picker's controls follow
// (what and how say which, as the control sync and the colour variability
// give them).
inline bw::signals::Signal<int16_t, int16_t> brush_colour_controls_changed{
    "brush_colour_controls_changed"};
// The colour variability type (0 HSV, 1 RGB) became current with its hue,
// saturation and value controls enabled: their texts follow.
inline bw::signals::Signal<int16_t> colour_variability_type_changed{
    "colour_variability_type_changed"};

// Appends this group's commands in registration order. The cubic
// intermediates (index 111) have a script name of their own: under the
// bristle number's "n_multi_slider" their printed lines read back as
// bristle-number records (index 11), which a text line of that name stays.
void append_brush_control_members(std::vector<BrushControlCommand>* commands);

// A palette control's change through ExecuteCommandByName (see
// run_brush_size_control_command): the setter with the control's value
// (16.16, or 0/1 for a switch), then the commit. Any modifier bit means the
// substituted tool for opacity and grain. False for a name not of this
// group.
bool run_brush_control_member_command(const std::string& name, int32_t value, int16_t modifiers);

// The legacy palette slider's binding: the address of the 16.16 cell of a
// 32-bit member of this group or of a direction amount (by record index);
// null for any other index.
int32_t* brush_control_cell(int16_t index);
// The live setter a legacy slider runs while it is dragged (it has written
// the cell through its binding): the field from the cell, published with
// the flag set; nothing is recorded. False for an index of no such slider.
bool live_set_brush_control(int16_t index);

// Setters the menus and the panels share.
void set_brush_opacity(int32_t value, bool substituted);
void set_brush_grain(int32_t value, bool substituted);
void set_bristle_number(int32_t value);
void set_cubic_intermediates(int32_t value);
void set_brush_feature_size(int32_t value);
void set_clone_jitter_amount(int32_t value);
void set_clone_jitter_time(int32_t value);
void set_use_clone_color(int32_t value);
void toggle_use_clone_color();
void set_color_variability_type(int16_t type);
// The same without the record: the control sync shows the variant's type.
void apply_color_variability_type(int16_t type, bool record);
// stroke-type Multi (17) or Rake (37) on or off, with its follow-up.
void set_multiple_bristles(bool on);
void set_new_brush_model(bool on);
void set_deformable_brush(bool on);
// The same without the script record: an auto-painting run switches it off
// around its strokes, which a script records as the run alone.
void set_deformable_brush_flag(bool on);

// The menu and keyboard commands that set or step opacity and grain: the
// current value is the substituted tool's when one is active, else the
// control's; the new value (16.16, a step clamped to 0..1) goes through the
// palette command's setter and commit, for the substituted tool when one is
// active. A percentage is taken as the ratio n / 100.
int32_t brush_opacity_or_grain(bool grain);
void set_brush_opacity_or_grain_from_menu(bool grain, int32_t value);
void set_brush_opacity_percent(int16_t percent);
void step_brush_opacity_or_grain(bool grain, int32_t delta);

// Align to path: a global option, not a variant field and not recorded.
bool is_align_to_path_on();
void toggle_align_to_path();
// The picture's layer list changed: the option goes off unless the picture
// holds a layer of kind 2 and the brush tool's draw-style flag is off.
void align_to_path_after_layer_change(bool picture_has_kind2_layer);

void reset_brush_control_members_for_tests();
