// The colour-shift machinery that Adjust Colors, Adjust Selected Colors,
// Color Select and Color Overlay share, on the 0..4095 HLS record of
// rip/PackedColour.h:
//
//   - the hue offset of a 16.16 hue shift (a fraction of a turn), uniform or
//     weighted by a per-pixel weight 0..255;
//   - the saturation and value shift tables, 4096 entries each, built from
//     a 16.16 shift (a linear fade to grey or power curves);
//   - the weighting source a "using" choice names (paper grain, the pixel's
//     or the clone source's luminance, a channel entry), resolved once per
//     run and read a row at a time;
//   - the hue, saturation and lightness membership curves (16.16, 65536 in)
//     around a chosen colour, with a range and a smooth feathered edge.
//
// Everything here is plain data and pure functions of it, besides the
// weighting source's reads of the document, the paper and the clone source.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptCommands.h"
#include "rip/PackedColour.h"

class canvas;
struct TilePicture;

namespace bw::effectsclassic {

inline constexpr int32_t kHlsLevels = 4096;
// The saturation and value sliders' reach, about +-1.386 in 16.16.
inline constexpr int32_t kHlsShiftLimit = 90832;

// Luminance as the colour effects weigh it: (30 R + 59 G + 11 B) / 100,
// truncated.
inline int32_t truncated_luminance(uint32_t pixel) {
  const int32_t r = int32_t((pixel >> 16) & 0xFF), g = int32_t((pixel >> 8) & 0xFF),
                b = int32_t(pixel & 0xFF);
  return (30 * r + 59 * g + 11 * b) / 100;
}

// --- Hue ------------------------------------------------------------------

// The 16.16 hue shift a record or slider holds, held below one turn
// (65536 and above become 65535; negative values stay negative).
int32_t hue_shift_fixed(int32_t shift);
// The offset the shift adds to a record's hue: (shift mod 65536) >> 4, so
// -0.25 adds 3072.
int32_t hue_offset(int32_t shift);
// The same for a pixel of weight w (0..255): the shift scaled by w / 255,
// rounded (w x shift + 127) / 255 toward zero, then as hue_offset.
int32_t weighted_hue_offset(int32_t shift, int32_t w);

// --- Saturation and value tables -------------------------------------------

struct HlsShiftTable {
  int16_t entry[kHlsLevels];
  bool identity = true;
};

void reset_shift_table(HlsShiftTable* table);
// From a 16.16 saturation shift S: the identity for 0; below 0 every
// saturation scaled by (S + 90832) / 90832 (every one 0 at S = -90832 and
// below); above 0 the power curve x^(e^-S). Entries are held to 0..4095.
void build_saturation_table(HlsShiftTable* table, int32_t shift);
// From a 16.16 value shift V: the identity for 0, else the power curve
// x^(e^-V) for both signs (above 0 lighter, below darker); 0 and 4095 stay.
void build_value_table(HlsShiftTable* table, int32_t shift);

struct HlsShift {
  int32_t hue = 0;  // 16.16, as hue_shift_fixed gives it
  HlsShiftTable saturation;
  HlsShiftTable value;
};
// The tables and the hue from the three 16.16 shifts.
void build_hls_shift(HlsShift* shift, int32_t hue, int32_t saturation, int32_t value);

// The record shifted in full (the uniform path).
void shift_record(const HlsShift& shift, hls_record* record);
// The record shifted by a weight w of 0..255: the hue by the weighted
// offset, saturation and lightness moved toward their table entries by
// w x 257 / 65536 (the signed product's high half).
void shift_record_weighted(const HlsShift& shift, int32_t w, hls_record* record);

// --- The weighting source ----------------------------------------------------

// The "using" choices of the colour effects' pop-up: four sources, a
// separator, then one item per channel entry (item n names entry n - 5).
enum : int16_t {
  kUsingUniform = 1,
  kUsingPaperGrain = 2,
  kUsingImageLuminance = 3,
  kUsingCloneLuminance = 4,
  kUsingSeparator = 5,
  kUsingFirstChannel = 6,
};

// The menus naming the sources 1-5 (item i for source i): the dialogs'
// Using pop-up, which lists the document's mask channels after them, and the
// script editor's "using" field.
inline constexpr int16_t kUsingMenu = 93;
inline constexpr int16_t kUsingScriptMenu = 121;
inline constexpr int16_t kUsingScriptChoices = kUsingSeparator;

// The "using" field of the colour effects' script lines. Any channel entry
// can be named (a range of 0..7 would reach only the first two); `minimum`
// is 1 where the uniform source is not one of the choices.
constexpr scriptcore::ScriptField using_script_field(double minimum, int8_t line_place) {
  return {.name = "using",
          .type = scriptcore::ScriptFieldType::kInt16,
          .minimum = minimum,
          .maximum = 255,
          .shown = scriptcore::ScriptFieldShown::kMenu,
          .choices = kUsingScriptChoices,
          .display_code = kUsingScriptMenu,
          .line_place = line_place};
}

enum class WeightKind : uint8_t {
  kNone,          // full effect everywhere
  kPaperGrain,    // the paper's grain at the canvas position
  kLuminance,     // the pixel's own luminance
  kCloneSource,   // the clone source's luminance at the canvas position
  kChannelBytes,  // a mask channel's bytes
  kTransparency,  // byte 3 of each pixel (the layer transparency entry)
  kUnusable,      // a channel entry of no kind that gives weights
};

struct WeightSource {
  WeightKind kind = WeightKind::kNone;
  // kChannelBytes: the channel's plane and where the target's (0, 0) lies
  // in it.
  TilePicture* plane = nullptr;
  int32_t plane_h = 0;
  int32_t plane_v = 0;
  // Where the target's (0, 0) lies on the canvas (a layer's origin).
  int32_t canvas_h = 0;
  int32_t canvas_v = 0;
};

// Whether the clone source has a picture to read.
bool clone_source_available();

// What `using` names for a target whose (0, 0) lies at (h, v) on the
// document: 1, and 5 (the separator, no source), give kNone, as does a
// channel entry the document no longer has; a clone source that is not
// there reads as kNone too (the entries correct that before they record).
WeightSource resolve_weight_source(canvas* document, int16_t using_choice, int32_t canvas_h,
                                   int32_t canvas_v);
// Whether `using` names a channel entry the document has.
bool using_names_channel(canvas* document, int16_t using_choice);

// `using` as a run takes it and records it: a clone source that is not
// there, the separator, a channel entry the document no longer has and a
// value below 1 give `fallback`.
int16_t corrected_using(canvas* document, int16_t using_choice, int16_t fallback);

// The weights of `count` target pixels of row y from column x (target
// coordinates), given the row's unprocessed pixels. Positions no source
// covers weigh 0; kNone and kUnusable give 255.
void fill_weight_row(const WeightSource& source, int16_t y, int16_t x, int32_t count,
                     const uint32_t* pixels, uint8_t* weights);

// --- Membership curves -------------------------------------------------------

// 1 - 3t^2 + 2t^3 in 16.16 for t in 0..65536 (held there).
int32_t smooth_falloff(int32_t t);

// A range or feather value in 16.16 on the 0..4095 scale: the range
// (r x 4095) >> 16; the feather a fraction of that range.
int32_t range_to_scale(int32_t range);
int32_t feather_to_scale(int32_t feather, int32_t range);

struct MembershipTables {
  int32_t hue[kHlsLevels];
  int32_t saturation[kHlsLevels];
  int32_t lightness[kHlsLevels];
};

// One channel's curve around centre c: 65536 within |d| < E - F, the
// smooth fall-off to 0 at |d| = E + F, 0 beyond; hue distances wrap at a
// turn. A feather of 0 is a hard edge: every distance up to E is in, so a
// range of 0 keeps exactly the chosen value.
void build_membership_curve(int32_t* table, int32_t centre, int32_t range, int32_t feather,
                            bool circular);

// The six values (16.16 ranges 0..2 and feathers 0..1 of them) around the
// chosen packed colour.
struct ColourRange {
  int32_t hue_range = 0;
  int32_t hue_feather = 0;
  int32_t saturation_range = 0;
  int32_t saturation_feather = 0;
  int32_t value_range = 0;
  int32_t value_feather = 0;
};
void build_membership_tables(MembershipTables* tables, uint32_t chosen, const ColourRange& range);

// The amount 0..65535 of a record: the product of its three memberships.
int32_t membership_amount(const MembershipTables& tables, const hls_record& record);

// --- A run over rows --------------------------------------------------------

// What the shift kernels need per run: the shift, the weighting source and,
// for the selected-colour form, the membership tables limiting it.
struct HlsShiftRun {
  const HlsShift* shift = nullptr;
  WeightSource weights;
  const MembershipTables* members = nullptr;
};

// Shifts `count` pixels of target row y from column x in place: each
// pixel's colour bytes by the shift (weighted unless the source is kNone),
// then, with membership tables, mixed back from the original by the
// pixel's amount. Byte 3 is kept, and a pixel whose record the shift leaves
// as it was keeps its colour bytes too.
void shift_pixel_row(const HlsShiftRun& run, int16_t y, int16_t x, uint32_t* row, int32_t count);

}  // namespace bw::effectsclassic
