// Blending two selected shapes (or two groups of shapes of one structure):
// each two consecutive selected layers A and B get a new group, placed right
// before A, of intermediate shapes stepping from B towards A in outline,
// stroke width, colours and opacities. "MenuShapes|Blend" (29) runs the
// command through dialog 303 (ShapeBlendDialog.h); it is recorded as
// "blend" (record 209, 22 bytes: the perspective as a float32, then steps,
// ramp kind, colour space, arc length and align starts as int16, all
// big-endian) and needs an open document.
//
// Fractions written f are 16.16 (65536 is 1). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"

inline constexpr int32_t kBlendCommand = 29;
using bw::scriptcore::kRecordBlend;
inline constexpr int32_t kBlendRecordBytes = 22;
inline constexpr int16_t kBlendDialog = 303;

enum : int16_t {
  kBlendRampLinear = 1,
  kBlendRampEaseIn = 2,
  kBlendRampEaseOut = 3,
  kBlendRampEaseInOut = 4,
};
enum : int16_t {
  kBlendSpaceRgb = 1,
  kBlendSpaceHueUp = 2,
  kBlendSpaceHueDown = 3,
};

// The settings the dialog edits and the record carries; they last for the
// run of the program.
struct BlendSettings {
  double perspective = 1.0;  // 0.01..100
  int16_t steps = 10;        // 1..100
  int16_t ramp_kind = 1;     // 1 linear, 2 ease-in, 3 ease-out, 4 ease-in-out
  int16_t colour_space = 1;  // 1 RGB, 2 HLS hue rising, 3 HLS hue falling
  bool arc_length = true;    // match the paths point for point by arc length
  bool align_starts = true;  // (with arc length) closed paths start at their lowest point
};
BlendSettings& blend_settings();

// 0 ready; 1 without a document or with fewer than two selected layers; 2
// when the selected layers are not pairwise compatible (same depth, shapes
// both open or both closed with as many compound members, groups with as
// many children, pairwise compatible in order).
int32_t check_blend_selection(canvas* document);
// The check's answer when it is not 0; else the dialog, and when confirmed
// the blend, which is recorded. Answers 0 then.
int32_t run_blend_command(canvas* document);
// The groups of the selected layers; alert 11, for the command or script
// to tell, when memory ran out (the groups made so far stay, recorded for
// undo).
Status build_blend(canvas* document);
// The group of steps from b towards a, named from string table 25; null
// when memory ran out (nothing left behind).
cruiser_group* make_blend_group(canvas* document, cruiser* b, cruiser* a);

// The copy of one end moved towards `target`: outline and stroke width by
// the shaped fraction, colours and opacities by the linear one. Points pair
// by index over the smaller of the two counts.
void interpolate_blend_layer(cruiser* copy, cruiser* target, int32_t shaped, int32_t linear);
// 0x00RRGGBB from a towards b in the settings' colour space.
uint32_t interpolate_colour(uint32_t a, uint32_t b, int32_t fraction);
// The step fraction x in (0, 1) bent by the perspective and the ramp, 16.16.
int32_t blend_spacing(double x);

// Closed paths (groups entered) rotated to start at their lowest point.
void align_path_start(cruiser* layer);
// Points inserted into both paths (groups and compound members pairwise)
// until they correspond by index at matching fractions of their length.
void match_arc_lengths(cruiser* x, cruiser* y);
// (Points go in through split_shape_segment, ShapePointAdd.h.)
// Lengths in pixels, flattened within 1/16 pixel: the segment leaving
// record i, and the path's segments summed (compound members not counted).
double segment_length(const shape* s, int16_t i);
double path_length(const shape* s);

// The record of the settings, header included.
std::vector<uint8_t> encode_blend_record();
// Appends that record to the script being recorded.
void record_blend();

// The script command and the menu command.
void register_shape_blend_commands();
void reset_shape_blend_for_tests();
