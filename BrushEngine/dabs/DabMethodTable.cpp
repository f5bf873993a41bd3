#include "BrushEngine/dabs/DabMethodTable.h"

#include <iterator>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"

namespace {

int64_t g_dab_method_selections = 0;

// A trio that merges with one of the colour merge procedures (ColourMerges.h).
constexpr DabTrio ColourTrio(dab_proc_t dab, row_proc_t row, merge_proc_t merge) {
  return {dab, row, merge};
}
// A trio with a channel, depth or empty merge procedure.
constexpr DabTrio FixedTrio(dab_proc_t dab, row_proc_t row, merge_proc_t merge) {
  return {dab, row, merge};
}
// A channel trio: the channel stamp with a channel row and merge.
constexpr DabTrio ChannelTrio(row_proc_t row, merge_proc_t merge) {
  return {channel_stamp, row, merge};
}
constexpr DabTrio kNoTrio{};
// The drops: the drop stamp with whatever row and merge are installed.
constexpr DabTrio kDrop{stamp_drop_dab, nullptr, nullptr};

constexpr dab_proc_t kLayerStamp = stamp_dab_on_layer;
constexpr dab_proc_t kCloneStamp = stamp_clone_dab;
constexpr dab_proc_t kWetStamp = stamp_wet_dab;
constexpr dab_proc_t kDigitalWetStamp = stamp_digital_wet_dab;

constexpr uint16_t kDropFlags = kMethodKeepsRow | kMethodKeepsMerge | kMethodDropDepth;

// clang-format off
constexpr DabMethod kMethods[] = {
    {kPenFlatOverwrite, "FlatOverwrite",
     ColourTrio(kLayerStamp, row_proc_plain, paint_flat_overwrite),
     ColourTrio(kLayerStamp, row_proc_source, paint_flat_overwrite_source),
     ChannelTrio(channel_span, channel_merge_flat), kMethodSourceForm},
    {kPenOpacity, "Opacity",
     ColourTrio(kLayerStamp, row_proc_plain, paint_opacity),
     ColourTrio(kLayerStamp, row_proc_source, paint_opacity_source),
     ChannelTrio(channel_span, channel_merge_opacity), kMethodSourceForm},
    {kPenSubtractive, "Subtractive",
     ColourTrio(kLayerStamp, row_proc_plain, paint_subtractive), kNoTrio,
     ChannelTrio(channel_span, channel_merge_subtractive), 0},
    {kPenGrainFlatOpacity, "GrainFlatOpacity",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_flat_opacity), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_opacity), kMethodEmbossable},
    {kPenGrainOpacity, nullptr,
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_opacity),
     ColourTrio(kLayerStamp, row_proc_source_grain, paint_grain_opacity_source),
     ChannelTrio(grain_channel_span, channel_merge_grain_opacity), kMethodEmbossable | kMethodSourceForm},
    {kPenGrainPenSubtractive, "GrainPenSubtractive",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_pen_subtractive), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_subtractive), kMethodEmbossable},
    {kPenGrainThresholdOverwrite, "GrainThresholdOverwrite",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_threshold_overwrite), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_threshold), kMethodEmbossable},
    {kPenGrainBandpassOpacity, "GrainBandpassOpacity",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_bandpass_opacity),
     ColourTrio(kLayerStamp, row_proc_source_grain, paint_grain_bandpass_opacity_source),
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass),
     kMethodEmbossable | kMethodSourceForm},
    {kPenGrainBandpassSubtractive, "GrainBandpassSubtractive",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_bandpass_subtractive), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass_subtractive), kMethodEmbossable},
    {kPenBandpassSubtractive, "BandpassSubtractive",
     ColourTrio(kLayerStamp, row_proc_plain, paint_bandpass_subtractive), kNoTrio,
     ChannelTrio(channel_span, channel_merge_bandpass_subtractive), 0},
    {kPenCloneOpacity, "CloneOpacity",
     ColourTrio(kCloneStamp, row_proc_source, paint_opacity_source), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), kMethodCloneSampler},
    {kPenGrainCloneOpacity, "GrainCloneOpacity",
     ColourTrio(kCloneStamp, row_proc_source_grain, paint_grain_opacity_source), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass), kMethodCloneSampler},
    {kPenCloneFlatOverwrite, "CloneFlatOverwrite",
     ColourTrio(kCloneStamp, row_proc_source, paint_flat_overwrite_source), kNoTrio,
     ChannelTrio(channel_span, channel_merge_flat), kMethodCloneSampler},
    {kPenGrainCloneBandpassOpacity, "GrainCloneBandpassOpacity",
     ColourTrio(kCloneStamp, row_proc_source_grain, paint_grain_bandpass_opacity_source), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass), kMethodCloneSampler},
    {kPenEraser, "Eraser",
     ColourTrio(kLayerStamp, row_proc_plain, paint_eraser), kNoTrio,
     ChannelTrio(channel_span, channel_merge_eraser), kMethodChannelOffCanvas},
    {kPenMaskColorize, "MaskColorize",
     ColourTrio(kLayerStamp, row_proc_plain, paint_mask_colorize), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), kMethodColourRamp},
    {kPenDrop, "Drop", kDrop, kNoTrio, ChannelTrio(channel_span, channel_merge_opacity), kDropFlags},
    {kPenCloneDrop, "CloneDrop",
     FixedTrio(kCloneStamp, row_proc_none, nullptr), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), kMethodKeepsMerge},
    {kPenRemoveDensity, "RemoveDensity",
     ColourTrio(kLayerStamp, row_proc_plain, paint_remove_density), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), 0},
    {kPenIncreaseDensity, "IncreaseDensity",
     ColourTrio(kLayerStamp, row_proc_plain, paint_increase_density), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), 0},
    {kPenGrainThresholdSubtractive, "GrainThresholdSubtractive",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_threshold_subtractive), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_threshold_subtractive), kMethodEmbossable},
    {kPenGrainWetSubtractive, "GrainWetSubtractive",
     ColourTrio(kWetStamp, row_proc_wet, paint_grain_wet_subtractive), kNoTrio,
     FixedTrio(kWetStamp, row_proc_wet, merge_nothing), kMethodWet},
    {kPenWetRemoveDensity, "WetRemoveDensity",
     ColourTrio(kWetStamp, row_proc_wet, paint_wet_remove_density), kNoTrio,
     FixedTrio(kWetStamp, row_proc_wet, merge_nothing), kMethodWet},
    {kPenWetDiffuseSubtractive, "WetDiffuseSubtractive",
     ColourTrio(kWetStamp, row_proc_wet, paint_wet_diffuse_subtractive), kNoTrio,
     FixedTrio(kWetStamp, row_proc_wet, merge_nothing), kMethodWet},
    {kPenGrainDrop, "GrainDrop", kDrop, kNoTrio, ChannelTrio(channel_span, channel_merge_opacity),
     kDropFlags},
    {kPenHardDrop, "HardDrop", kDrop, kNoTrio, ChannelTrio(channel_span, channel_merge_opacity),
     kDropFlags},
    {kPenHardGrainDrop, "HardGrainDrop", kDrop, kNoTrio, ChannelTrio(channel_span, channel_merge_opacity),
     kDropFlags},
    {kPenFrisket, "Frisket",
     ChannelTrio(channel_span, channel_merge_opacity), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), 0},
    {kPenFlatFrisket, "FlatFrisket",
     ChannelTrio(channel_span, channel_merge_flat), kNoTrio,
     ChannelTrio(channel_span, channel_merge_flat), 0},
    {kPenGrainBandpassOpacityMask, "GrainBandpassOpacityMask",
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_bandpass), 0},
    {kPenGrainThresholdOverwriteMask, "GrainThresholdOverwriteMask",
     ChannelTrio(grain_channel_span, channel_merge_grain_threshold), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_threshold), 0},
    {kPenGrainPenOpacityMask, "GrainPenOpacityMask",
     ChannelTrio(grain_channel_span, channel_merge_grain_opacity), kNoTrio,
     ChannelTrio(grain_channel_span, channel_merge_grain_opacity), 0},
    {kPenLinoleum, "Linoleum",
     ChannelTrio(channel_span, channel_merge_linoleum), kNoTrio,
     ChannelTrio(channel_span, channel_merge_linoleum), 0},
    {kPenGrainColorize, "GrainColorize",
     ColourTrio(kLayerStamp, row_proc_grain, paint_grain_colorize), kNoTrio,
     ChannelTrio(channel_span, channel_merge_opacity), kMethodEmbossable | kMethodColourRamp},
    {kPenGrainDigitalWetSubtractive, "GrainDigitalWetSubtractive",
     ColourTrio(kDigitalWetStamp, row_proc_digital_wet, paint_grain_digital_wet_subtractive), kNoTrio,
     FixedTrio(kLayerStamp, row_proc_grain, merge_nothing), 0},
    {kPenDigitalWetRemoveDensity, "DigitalWetRemoveDensity",
     ColourTrio(kDigitalWetStamp, row_proc_digital_wet, paint_digital_wet_remove_density), kNoTrio,
     FixedTrio(kLayerStamp, row_proc_grain, merge_nothing), 0},
    {kPenDigitalWetDiffuseSubtractive, "DigitalWetDiffuseSubtractive",
     ColourTrio(kDigitalWetStamp, row_proc_digital_wet, paint_digital_wet_diffuse_subtractive), kNoTrio,
     FixedTrio(kLayerStamp, row_proc_grain, merge_nothing), 0},
    {kPenGrainMarkerSubtractive, "GrainMarkerSubtractive",
     ColourTrio(kDigitalWetStamp, row_proc_digital_wet, paint_grain_digital_wet_subtractive), kNoTrio,
     kNoTrio, 0},
    {kPenGrainMarkerOpacity, "GrainMarkerOpacity",
     ColourTrio(kDigitalWetStamp, row_proc_digital_wet, paint_grain_marker_opacity), kNoTrio,
     kNoTrio, 0},
};
// clang-format on

// Row i holds code i + 1, so a code finds its row by index.
constexpr bool CodesInOrder() {
  int16_t code = kFirstPenType;
  for (const DabMethod& m : kMethods)
    if (m.code != code++) return false;
  return code == kLastPenType + 1;
}
static_assert(CodesInOrder(), "one row per method code, in code order");

// The depth trio by "z-drawing-type". Types 1 and 2 take the stroke-depth
// row and merge while the stroke uses depth (stroke_uses_depth).
struct DepthMethod {
  const char* name;
  DabTrio trio;  // absent for type 0: the second dab and row procedures stay
  DabTrio stroke_depth;
};
constexpr DepthMethod kDepthMethods[] = {
    {"Default", kNoTrio, kNoTrio},
    {"Pen", FixedTrio(depth_stamp, row_proc_plain, depth_merge_pen),
     FixedTrio(depth_stamp, depth_span, depth_merge_pen_raise)},
    {"PenLimit", FixedTrio(depth_stamp, row_proc_plain, depth_merge_pen_limit),
     FixedTrio(depth_stamp, depth_span, depth_merge_pen_raise)},
    {"PenGrain", FixedTrio(depth_stamp, row_proc_grain, depth_merge_pen_grain), kNoTrio},
    {"PenOriginalLum", FixedTrio(clone_depth_stamp, depth_span, depth_merge_original_luminance),
     kNoTrio},
    {"PenWeaving", FixedTrio(clone_depth_stamp, depth_span, depth_merge_weaving), kNoTrio},
};
constexpr int32_t kDepthMethodCount = int32_t(std::size(kDepthMethods));

void Install(dab_proc_t dab, row_proc_t row, merge_proc_t merge) {
  install_dab_proc(dab);
  engine_state().row_proc = row;
  engine_state().merge_proc = merge;
}

bool Embossed() {
  const auto sw = engine_state().callbacks.emboss_grain_switch;
  return sw != nullptr && sw() != 0;
}

bool CanvasEraser() {
  const engine_host_globals& g = engine_state().globals;
  PaintTarget* layer = g.stroke_layer ? *g.stroke_layer : nullptr;
  PaintTarget* c = g.stroke_canvas ? *g.stroke_canvas : nullptr;
  return (layer != nullptr && layer == c) ||
         (g.keep_mask_byte != nullptr && *g.keep_mask_byte != 0);
}

clone_sample_proc_t CloneSampler(uint8_t clone_type) {
  if (clone_type == kCloneBilinear) return clone_row_bilinear;
  if (clone_type == kClonePerspective) return clone_row_perspective;
  if (clone_type >= kCloneRotateScale && clone_type <= kCloneRotateScaleShear)
    return clone_row_affine;
  return nullptr;
}

// Installs a method's procedures for a layer or canvas target.
void InstallLayerMethod(const DabMethod& m, const brush_variant& v) {
  engine_painting_state& e = engine_state();
  DabTrio t = m.layer;
  if ((m.flags & kMethodSourceForm) != 0 && needs_source_rows())
    t = m.source;
  else if ((m.flags & kMethodEmbossable) != 0 && Embossed())
    t.dab = stamp_embossed_grain_dab;
  if ((m.flags & kMethodChannelOffCanvas) != 0 && !CanvasEraser()) t = m.channel;
  const row_proc_t row = (m.flags & kMethodKeepsRow) != 0 ? e.row_proc : t.row;
  const merge_proc_t merge = (m.flags & kMethodKeepsMerge) != 0 ? e.merge_proc : t.merge;
  if ((m.flags & kMethodDropDepth) != 0) e.dab_proc_2 = stamp_drop_depth_dab;
  if ((m.flags & kMethodCloneSampler) != 0) e.clone_sample_proc = CloneSampler(v.clone_type);
  Install(t.dab, row, merge);
  if ((m.flags & kMethodColourRamp) != 0) build_colour_ramp();
}

void InstallDepthTrio(int32_t type) {
  if (type < 0 || type >= kDepthMethodCount) return;
  const DepthMethod& d = kDepthMethods[type];
  if (d.trio.dab == nullptr) return;  // merge_proc_2 stays cleared
  const DabTrio& t =
      (d.stroke_depth.dab != nullptr && stroke_uses_depth()) ? d.stroke_depth : d.trio;
  engine_painting_state& e = engine_state();
  e.dab_proc_2 = t.dab;
  e.row_proc_2 = t.row;
  e.merge_proc_2 = t.merge;
}

// A code without a row in the table in force: nothing is installed that
// could paint the stroke with the previous variant's method.
void InstallNothing() {
  Install(nullptr, row_proc_none, merge_nothing);
}

}  // namespace

std::span<const DabMethod> dab_methods() {
  return kMethods;
}

const DabMethod* find_dab_method(int32_t code) {
  return (code >= kFirstPenType && code <= kLastPenType) ? &kMethods[code - kFirstPenType]
                                                         : nullptr;
}

const char* dab_method_name(int32_t code) {
  const DabMethod* m = find_dab_method(code);
  return m != nullptr ? m->name : nullptr;
}

bool dab_method_builds_colour_ramp(int32_t code) {
  const DabMethod* m = find_dab_method(code);
  return m != nullptr && (m->flags & kMethodColourRamp) != 0;
}

const char* z_drawing_type_name(int32_t type) {
  return (type >= 0 && type < kDepthMethodCount) ? kDepthMethods[type].name : nullptr;
}

int64_t dab_method_selections() {
  return g_dab_method_selections;
}

void SelectDabMethod() {
  ++g_dab_method_selections;
  engine_painting_state& e = engine_state();
  brush_variant** slot = e.globals.current_variant;
  brush_variant* v = slot ? *slot : nullptr;
  if (v == nullptr) return;
  e.merge_proc_2 = nullptr;
  e.clone_sample_proc = nullptr;
  const DabMethod* m = find_dab_method(v->pen_type);
  v->wet = (m != nullptr && (m->flags & kMethodWet) != 0) ? 1 : 0;

  PaintTarget* front = engine_front_canvas();
  // The front canvas's current channel entry; the canvas itself (kind 0)
  // without one.
  const int16_t kind = front != nullptr ? front->target_selection(nullptr).channel_kind : 0;
  if (kind >= 1 && kind <= 4) {
    if (m != nullptr && m->channel.dab != nullptr)
      Install(m->channel.dab, m->channel.row, m->channel.merge);
    else
      InstallNothing();
    return;
  }
  InstallDepthTrio(v->z_drawing_type);
  if (m != nullptr)
    InstallLayerMethod(*m, *v);
  else
    InstallNothing();
  if (v->dab_type == kDabEraser) {
    Install(stamp_eraser_dab, row_proc_eraser, merge_nothing);
    e.dab_proc_2 = nullptr;
    e.merge_proc_2 = nullptr;
  }
}
