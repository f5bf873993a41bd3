// The choice controls that change what kind of brush the variant is: its
// dab type, brush source, stroke type and its two brush-tip profiles. Their
// setters enable and disable the brush-control panels' controls that apply,
// adjust the choices that depend on them, install the brush model and
// rebuild the dab. They are rows of the one brush-control command table
// (BrushControls.h) with 16-bit records.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "platform/os/signals.h"

void append_brush_dab_type_commands(std::vector<BrushControlCommand>* commands);

// "Set Dab Type", "Set Brush Source", "Set Stroke Type", "Set Brush Tip" and
// "Set Artists' Oils Brush Tip" with their code or 0-based tip index. False
// for a name not of this group. "Set Dab Type" announces dab_type_chosen.
bool run_brush_dab_type_command(const std::string& name, int32_t value);
// The dab type was chosen by its command: the current tool's option pane
// (app/document/palettes/ToolOptionPane.h) follows the new dab type.
inline bw::signals::Signal<> dab_type_chosen{"dab_type_chosen"};

// A dab-type change: when its dab build fails (or building is held back)
// the previous type is applied again, once; only a type whose dab could be
// built is recorded.
void set_dab_type(int16_t dab_type);
void set_brush_source(int16_t code);
void set_stroke_type(int16_t code);
// The brush-tip setters of the records: both profiles, or the oil profile.
void set_brush_tip(int16_t code);
void set_oil_brush_tip(int16_t code);
// The palette's tip choices (0-based indices).
void set_brush_tip_index(int16_t index);
void set_oil_tip_index(int16_t index);
// The indices the tip pop-ups show; 7 is "no tip".
int16_t brush_tip_index();
int16_t oil_tip_index();
// Dab-type changes in progress (0 between changes).
int16_t dab_type_change_depth();

// The impasto depth controls (expression depth and its invert, negative
// depth, depth) are enabled whenever depth is drawn; the depth method,
// invert, smoothing and plow also need a dab type other than blend or
// digital oil. Every routine that enables these controls goes through here.
void enable_impasto_depth_controls();

void reset_brush_dab_type_controls_for_tests();
