#include "BrushEngine/Source/DabMethodTable.h"

#include "BrushEngine/Source/BrushVariant.h"
#include "BrushEngine/Source/CloneSource.h"
#include "BrushEngine/Source/ColourMerges.h"
#include "BrushEngine/Source/DabStamp.h"
#include "BrushEngine/Source/MergeProcs.h"
#include "BrushEngine/Source/PaintTargets.h"
#include "BrushEngine/Source/RowProcs.h"
#include "BrushEngine/Source/TextureFetch.h"
#include "app/document/model/Picture.h"

namespace {

constexpr int32_t kEraserDabType = 4;

const char* const kMethodNames[40] = {
    nullptr,
    "FlatOverwrite",
    "Opacity",
    "Subtractive",
    "GrainFlatOpacity",
    nullptr,
    "GrainPenSubtractive",
    "GrainThresholdOverwrite",
    "GrainBandpassOpacity",
    "GrainBandpassSubtractive",
    "BandpassSubtractive",
    "CloneOpacity",
    "GrainCloneOpacity",
    "CloneFlatOverwrite",
    "GrainCloneBandpassOpacity",
    "Eraser",
    "MaskColorize",
    "Drop",
    "CloneDrop",
    "RemoveDensity",
    "IncreaseDensity",
    "GrainThresholdSubtractive",
    "GrainWetSubtractive",
    "WetRemoveDensity",
    "WetDiffuseSubtractive",
    "GrainDrop",
    "HardDrop",
    "HardGrainDrop",
    "Frisket",
    "FlatFrisket",
    "GrainBandpassOpacityMask",
    "GrainThresholdOverwriteMask",
    "GrainPenOpacityMask",
    "Linoleum",
    "GrainColorize",
    "GrainDigitalWetSubtractive",
    "DigitalWetRemoveDensity",
    "DigitalWetDiffuseSubtractive",
    "GrainMarkerSubtractive",
    "GrainMarkerOpacity",
};

const char* const kZNames[6] = {"Default",        "Pen",       "PenLimit", "PenGrain",
                                "PenOriginalLum", "PenWeaving"};

struct Trio {
  dab_proc_t dab;
  row_proc_t row;
  merge_proc_t merge;
};

void Install(const Trio& t) {
  install_dab_proc(t.dab);
  engine_state().row_proc = t.row;
  engine_state().merge_proc = t.merge;
}

// The channel table; false for a code without a row.
bool ChannelRow(int32_t code, Trio* t) {
  const dab_proc_t ch = stamp_dab_on_channel;
  switch (code) {
    case 1:
    case 13:
    case 29:
      *t = {ch, row_proc_channel, merge_flat};
      return true;
    case 2:
    case 11:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 25:
    case 26:
    case 27:
    case 28:
    case 34:
      *t = {ch, row_proc_channel, merge_opacity};
      return true;
    case 3:
      *t = {ch, row_proc_channel, merge_subtractive};
      return true;
    case 4:
    case 5:
    case 32:
      *t = {ch, row_proc_channel_grain, merge_grain_opacity};
      return true;
    case 6:
      *t = {ch, row_proc_channel_grain, merge_grain_pen_subtractive};
      return true;
    case 7:
    case 31:
      *t = {ch, row_proc_channel_grain, merge_threshold_overwrite};
      return true;
    case 8:
    case 12:
    case 14:
    case 30:
      *t = {ch, row_proc_channel_grain, merge_grain_bandpass_opacity};
      return true;
    case 9:
      *t = {ch, row_proc_channel_grain, merge_grain_bandpass_subtractive};
      return true;
    case 10:
      *t = {ch, row_proc_channel, merge_bandpass_subtractive};
      return true;
    case 15:
      *t = {ch, row_proc_channel, merge_eraser};
      return true;
    case 21:
      *t = {ch, row_proc_channel_grain, merge_grain_threshold_subtractive};
      return true;
    case 22:
    case 23:
    case 24:
      *t = {stamp_wet_dab, row_proc_wet, merge_none};
      return true;
    case 33:
      *t = {ch, row_proc_channel, merge_linoleum};
      return true;
    case 35:
    case 36:
    case 37:
      *t = {stamp_dab_on_layer, row_proc_grain, merge_none};
      return true;
    default:
      return false;
  }
}

bool Embossed() {
  const auto sw = engine_state().callbacks.emboss_grain_switch;
  return sw != nullptr && sw() != 0;
}

bool CanvasEraser() {
  const engine_host_globals& g = engine_state().globals;
  picture* layer = g.stroke_layer ? *g.stroke_layer : nullptr;
  canvas* c = g.stroke_canvas ? *g.stroke_canvas : nullptr;
  return (layer != nullptr && layer == static_cast<picture*>(c)) ||
         (g.keep_mask_byte != nullptr && *g.keep_mask_byte != 0);
}

clone_sample_proc_t CloneSampler(uint8_t clone_type) {
  if (clone_type == kCloneBilinear) return clone_row_bilinear;
  if (clone_type == kClonePerspective) return clone_row_perspective;
  if (clone_type >= 2 && clone_type <= 6) return clone_row_affine;
  return nullptr;
}

// The main table; false for a code without a row. Codes that keep the
// installed row and merge procedures pass them through in *t.
bool MainRow(int32_t code, const brush_variant& v, Trio* t) {
  const colour_merge_procedures& m = colour_merges();
  const dab_proc_t layer = stamp_dab_on_layer;
  const dab_proc_t grain_stamp = Embossed() ? stamp_embossed_grain_dab : stamp_dab_on_layer;
  const bool source = needs_source_rows();
  engine_painting_state& e = engine_state();
  switch (code) {
    case 1:
      *t = {layer, source ? row_proc_source : row_proc_plain,
            source ? m.paint_flat_overwrite_source : m.paint_flat_overwrite};
      return true;
    case 2:
      *t = {layer, source ? row_proc_source : row_proc_plain,
            source ? m.paint_opacity_source : m.paint_opacity};
      return true;
    case 3:
      *t = {layer, row_proc_plain, m.paint_subtractive};
      return true;
    case 4:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_flat_opacity};
      return true;
    case 5:
      *t = {source ? layer : grain_stamp, source ? row_proc_source_grain : row_proc_grain,
            source ? m.paint_grain_opacity_source : m.paint_grain_opacity};
      return true;
    case 6:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_pen_subtractive};
      return true;
    case 7:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_threshold_overwrite};
      return true;
    case 8:
      *t = {source ? layer : grain_stamp, source ? row_proc_source_grain : row_proc_grain,
            source ? m.paint_grain_bandpass_opacity_source : m.paint_grain_bandpass_opacity};
      return true;
    case 9:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_bandpass_subtractive};
      return true;
    case 10:
      *t = {layer, row_proc_plain, m.paint_bandpass_subtractive};
      return true;
    case 11:
      *t = {stamp_clone_dab, row_proc_source, m.paint_opacity_source};
      break;
    case 12:
      *t = {stamp_clone_dab, row_proc_source_grain, m.paint_grain_opacity_source};
      break;
    case 13:
      *t = {stamp_clone_dab, row_proc_source, m.paint_flat_overwrite_source};
      break;
    case 14:
      *t = {stamp_clone_dab, row_proc_source_grain, m.paint_grain_bandpass_opacity_source};
      break;
    case 15:
      *t = CanvasEraser() ? Trio{layer, row_proc_plain, m.paint_eraser}
                          : Trio{stamp_dab_on_channel, row_proc_channel, merge_eraser};
      return true;
    case 16:
      *t = {layer, row_proc_plain, m.paint_mask_colorize};
      return true;
    case 17:
    case 25:
    case 26:
    case 27:
      *t = {stamp_drop_dab, e.row_proc, e.merge_proc};
      e.dab_proc_2 = stamp_drop_depth_dab;
      return true;
    case 18:
      *t = {stamp_clone_dab, row_proc_none, e.merge_proc};
      return true;
    case 19:
      *t = {layer, row_proc_plain, m.paint_remove_density};
      return true;
    case 20:
      *t = {layer, row_proc_plain, m.paint_increase_density};
      return true;
    case 21:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_threshold_subtractive};
      return true;
    case 22:
      *t = {stamp_wet_dab, row_proc_wet, m.paint_grain_wet_subtractive};
      return true;
    case 23:
      *t = {stamp_wet_dab, row_proc_wet, m.paint_wet_remove_density};
      return true;
    case 24:
      *t = {stamp_wet_dab, row_proc_wet, m.paint_wet_diffuse_subtractive};
      return true;
    case 28:
      *t = {stamp_dab_on_channel, row_proc_channel, merge_opacity};
      return true;
    case 29:
      *t = {stamp_dab_on_channel, row_proc_channel, merge_flat};
      return true;
    case 30:
      *t = {stamp_dab_on_channel, row_proc_channel_grain, merge_grain_bandpass_opacity};
      return true;
    case 31:
      *t = {stamp_dab_on_channel, row_proc_channel_grain, merge_threshold_overwrite};
      return true;
    case 32:
      *t = {stamp_dab_on_channel, row_proc_channel_grain, merge_grain_opacity};
      return true;
    case 33:
      *t = {stamp_dab_on_channel, row_proc_channel, merge_linoleum};
      return true;
    case 34:
      *t = {grain_stamp, row_proc_grain, m.paint_grain_colorize};
      return true;
    case 35:
    case 38:
      *t = {stamp_digital_wet_dab, row_proc_digital_wet, m.paint_grain_digital_wet_subtractive};
      return true;
    case 36:
      *t = {stamp_digital_wet_dab, row_proc_digital_wet, m.paint_digital_wet_remove_density};
      return true;
    case 37:
      *t = {stamp_digital_wet_dab, row_proc_digital_wet, m.paint_digital_wet_diffuse_subtractive};
      return true;
    case 39:
      *t = {stamp_digital_wet_dab, row_proc_digital_wet, m.paint_grain_marker_opacity};
      return true;
    default:
      return false;
  }
  // The clone methods 11-14.
  e.clone_sample_proc = CloneSampler(v.clone_type);
  return true;
}

void DepthTrio(int32_t type) {
  engine_painting_state& e = engine_state();
  const bool depth = stroke_uses_depth();
  switch (type) {
    case 1:
    case 2:
      e.dab_proc_2 = stamp_dab_on_depth;
      e.row_proc_2 = depth ? row_proc_source_depth : row_proc_plain;
      e.merge_proc_2 =
          depth ? merge_depth_blend : (type == 1 ? merge_depth_add : merge_depth_flatten);
      break;
    case 3:
      e.dab_proc_2 = stamp_dab_on_depth;
      e.row_proc_2 = row_proc_grain;
      e.merge_proc_2 = merge_depth_grain;
      break;
    case 4:
    case 5:
      e.dab_proc_2 = stamp_clone_depth_dab;
      e.row_proc_2 = row_proc_source_depth;
      e.merge_proc_2 = type == 4 ? merge_depth_luminance : merge_depth_saturation;
      break;
    default:
      break;  // dab_proc_2 and row_proc_2 stay; merge_proc_2 is cleared
  }
}

// A code without a row in the table in force: nothing is installed that
// could paint the stroke with the previous variant's method.
void InstallNothing() {
  Install({nullptr, row_proc_none, merge_none});
}

}  // namespace

const char* dab_method_name(int32_t code) {
  return (code >= 0 && code < 40) ? kMethodNames[code] : nullptr;
}

const char* z_drawing_type_name(int32_t type) {
  return (type >= 0 && type < 6) ? kZNames[type] : nullptr;
}

void SelectDabMethod() {
  engine_painting_state& e = engine_state();
  brush_variant** slot = e.globals.current_variant;
  brush_variant* v = slot ? *slot : nullptr;
  if (v == nullptr) return;
  e.merge_proc_2 = nullptr;
  e.clone_sample_proc = nullptr;
  const int32_t code = v->pen_type;
  v->wet = (code >= 22 && code <= 24) ? 1 : 0;

  canvas* front = engine_front_canvas();
  const auto channel_kind = bw::seams::current<channel_kind_services>().current_channel_kind;
  const int8_t kind = (front != nullptr && channel_kind != nullptr) ? channel_kind() : 0;
  if (kind >= 1 && kind <= 4) {
    Trio t;
    if (code >= 1 && code <= 37 && ChannelRow(code, &t))
      Install(t);
    else
      InstallNothing();
    return;
  }
  DepthTrio(v->z_drawing_type);
  Trio t;
  if (MainRow(code, *v, &t)) {
    Install(t);
    if (code == 16 || code == 34) build_colour_ramp();
  } else {
    InstallNothing();
  }
  if (v->dab_type == kEraserDabType) {
    Install({stamp_eraser_dab, row_proc_eraser, merge_none});
    e.dab_proc_2 = nullptr;
    e.merge_proc_2 = nullptr;
  }
}

void fill_dab_path_startup_services(engine_startup_services* s) {
  if (s == nullptr) return;
  s->select_dab_method = SelectDabMethod;
  s->alloc_dab_thread_state = alloc_dab_thread_state;
  s->free_dab_thread_state = free_dab_thread_state;
  s->stamp_embossed_grain_dab = stamp_embossed_grain_dab;
  s->stamp_clone_dab = stamp_clone_dab;
  s->stamp_clone_depth_dab = stamp_clone_depth_dab;
}

void reset_dab_method_table_for_tests() {
  bw::seams::install(channel_kind_services{});
}
