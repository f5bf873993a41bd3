#include "BrushEngine/stroke/BrushSuite.h"

#include <cstring>
#include <iterator>
#include <new>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "foundation/FixedPoint.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"

namespace {

update_rect_hook_t g_update_rect_hook = nullptr;

template <typename F>
brush_suite_entry Entry(F f) {
  return reinterpret_cast<brush_suite_entry>(f);
}

// Stores into the packed block in the host's byte order (an in-process
// block, never stored): byte offsets through memcpy, never a struct.
void Put8(uint8_t* b, int at, uint32_t v) {
  b[at] = uint8_t(v);
}
void Put16(uint8_t* b, int at, uint32_t v) {
  const uint16_t h = uint16_t(v);
  std::memcpy(b + at, &h, sizeof(h));
}
void Put32(uint8_t* b, int at, uint32_t v) {
  std::memcpy(b + at, &v, sizeof(v));
}
void PutFixed(uint8_t* b, int at, float v) {
  Put32(b, at, uint32_t(truncating_float_to_fixed(double(v))));
}

// The stroke picture's position in its canvas, for a layer (0 for the canvas
// itself).
void SuiteLayerOffset(PaintTarget* layer, int32_t* dx, int32_t* dy) {
  *dx = 0;
  *dy = 0;
  if (layer == nullptr || layer == engine_stroke_canvas()) return;
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (cb.picture_left_in_canvas) *dx = cb.picture_left_in_canvas(layer);
  if (cb.picture_top_in_canvas) *dy = cb.picture_top_in_canvas(layer);
}

// The colour of the clone source under (x, y) of the stroke picture.
EnginePixel SuiteCloneColour(PaintTarget* source, int32_t x, int32_t y, EnginePixel colour,
                             bool transform) {
  const engine_host_callbacks& cb = engine_state().callbacks;
  int32_t dx = 0, dy = 0;
  SuiteLayerOffset(engine_stroke_layer(), &dx, &dy);
  x += dx;
  y += dy;
  if (transform) {
    int16_t h = 0, v = 0;
    map_clone_pixel(clamp_to_int16(x), clamp_to_int16(y), &h, &v);
    x = h;
    y = v;
  }
  if (source->target_facts().is_document) {
    return cb.get_composite_pixel
               ? cb.get_composite_pixel(source, clamp_to_int16(x), clamp_to_int16(y))
               : colour;
  }
  return cb.get_layer_color_pixel
             ? cb.get_layer_color_pixel(source, clamp_to_int16(x), clamp_to_int16(y))
             : colour;
}

// The paint under the brush at (x, y) of the stroke picture, before the
// resaturation mix.
EnginePixel SuitePickedColour(const brush_variant& v, PaintTarget* layer, int32_t x, int32_t y) {
  engine_painting_state& e = engine_state();
  const engine_host_callbacks& cb = e.callbacks;
  const int16_t h = clamp_to_int16(x), vv = clamp_to_int16(y);
  const int8_t kind = engine_stroke_channel().kind;
  if (kind >= 2 && kind <= 4) {
    // The host gives the mask value in the top byte.
    const uint32_t value =
        cb.get_channel_value_wrapped ? cb.get_channel_value_wrapped(layer, 0, h, vv) : 0;
    return (value >> 24) * 0x010101u;
  }
  if (cb.get_layer_pixel == nullptr) return 0;
  if (v.wet != 0) return cb.get_layer_pixel(layer, 1, h, vv);
  if (is_digital_wet_pen_type(v.pen_type) && layer->has_plane(TargetPlane::wet_paint)) {
    const EnginePixel p = cb.get_layer_pixel(layer, 3, h, vv);
    return p == 0 ? 0xFFFFFFFFu : p;
  }
  EnginePixel p = cb.get_layer_pixel(layer, 0, h, vv);
  const dab_state* dab = e.dab;
  if (dab != nullptr && dab->sample_layers_below) {
    PaintTarget* c = engine_stroke_canvas();
    if ((p >> 24) != 0 && c != nullptr && cb.colour_below_layer_at != nullptr) {
      int32_t dx = 0, dy = 0;
      SuiteLayerOffset(layer, &dx, &dy);
      EnginePixel below =
          cb.colour_below_layer_at(c, layer, clamp_to_int16(x + dx), clamp_to_int16(y + dy));
      if (cb.composite_pixel_over != nullptr) cb.composite_pixel_over(layer, &below, &p);
      p = below;
    }
    return p;
  }
  if (dab != nullptr && dab->write_layer_transparency) {
    uint16_t w = 0, r = 0, g = 0, b = 0;
    unpack_color_white_amount(p, &w, &r, &g, &b);
    p = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  }
  return p;
}

}  // namespace

// --- Entries 1 to 10 -------------------------------------------------------

int32_t get_merge_procedure(merge_proc_t* out) {
  if (out == nullptr) return kSuiteBadParameter;
  *out = engine_state().merge_proc;
  return 0;
}

int32_t set_plugin_dab_method(merge_proc_t merge, int8_t kind) {
  // The stamp and span pairs by the plug-in's kind (1 to 8); kind 1 keeps
  // the pair in force.
  struct Pair {
    dab_proc_t stamp;
    row_proc_t span;
  };
  static constexpr Pair kPairs[] = {
      {nullptr, nullptr},  // none
      {nullptr, nullptr},  // the pair in force
      {channel_stamp, grain_channel_span},
      {channel_stamp, channel_span},
      {stamp_wet_dab, row_proc_wet},
      {stamp_clone_dab, row_proc_source_grain},
      {stamp_clone_dab, row_proc_source},
      {stamp_dab_on_layer, row_proc_grain},
      {stamp_dab_on_layer, row_proc_plain},
  };
  if (kind < 1 || kind >= int8_t(std::size(kPairs))) return kSuiteBadParameter;
  const dab_proc_t stamp = kPairs[size_t(kind)].stamp;
  const row_proc_t span = kPairs[size_t(kind)].span;
  if (stamp != nullptr) {
    install_dab_proc(stamp);
    engine_state().row_proc = span;
  }
  if (merge == nullptr) return kSuiteBadParameter;
  engine_state().merge_proc = merge;
  return 0;
}

int32_t get_stamp_procedure(dab_proc_t* out) {
  if (out == nullptr) return kSuiteBadParameter;
  *out = installed_dab_proc();
  return 0;
}

int32_t set_stamp_procedure(dab_proc_t proc) {
  install_dab_proc(proc);
  return 0;
}

int32_t get_colour_callback(colour_proc_t* out) {
  colour_proc_t* slot = engine_state().globals.colour_variability_proc;
  if (out == nullptr || slot == nullptr) return kSuiteBadParameter;
  *out = *slot;
  return 0;
}

int32_t set_colour_callback(colour_proc_t callback) {
  colour_proc_t* slot = engine_state().globals.colour_variability_proc;
  if (slot == nullptr) return kSuiteBadParameter;
  *slot = callback;
  return 0;
}

int32_t get_position_callback(dab_position_callback_t* out) {
  if (out == nullptr) return kSuiteBadParameter;
  *out = engine_state().dab_position_callback;
  return 0;
}

int32_t set_position_callback(dab_position_callback_t callback) {
  engine_state().dab_position_callback = callback;
  return 0;
}

int32_t get_stroke_callbacks(begin_stroke_callback_t* begin_out, segment_callback_t* segment_out,
                             end_stroke_callback_t* end_out) {
  if (begin_out == nullptr || segment_out == nullptr || end_out == nullptr)
    return kSuiteBadParameter;
  const engine_painting_state& s = engine_state();
  *begin_out = s.begin_stroke_callback;
  *segment_out = s.segment_callback;
  *end_out = s.end_stroke_callback;
  return 0;
}

int32_t set_stroke_callbacks(begin_stroke_callback_t begin, segment_callback_t segment,
                             end_stroke_callback_t end) {
  engine_painting_state& s = engine_state();
  s.begin_stroke_callback = begin;
  s.segment_callback = segment;
  s.end_stroke_callback = end;
  return 0;
}

// --- Entries 11 to 17 -----------------------------------------------------

int32_t pen_image_rect(const pen_image* image, uint32_t position, QDRect* rect_out) {
  if (image == nullptr || rect_out == nullptr) return kSuiteBadParameter;
  *rect_out = dab_rect_at(image, position);
  return 0;
}

int32_t no_service() {
  return 0;
}

int32_t clone_source_info(PaintTarget** picture_out, int16_t* dx_out, int16_t* dy_out,
                          uint8_t* wraps_out) {
  const engine_host_globals& g = engine_state().globals;
  PaintTarget* source = engine_clone_source();
  if (picture_out) *picture_out = source;
  if (dx_out) *dx_out = g.clone_offset_x ? *g.clone_offset_x : 0;
  if (dy_out) *dy_out = g.clone_offset_y ? *g.clone_offset_y : 0;
  if (wraps_out) *wraps_out = (source != nullptr && source->target_facts().wrap_on != 0) ? 1 : 0;
  return 0;
}

int32_t thread_dab_buffers(void** pixels_out, int16_t* height_out, int16_t* width_out,
                           void** records_out, int16_t* width_again_out, int16_t worker) {
  const engine_thread_buffers buffers = get_thread_scratch(worker);
  if (buffers.pen_pixels == nullptr && buffers.row_buffer == nullptr) return kSuiteBadParameter;
  const engine_host_globals& g = engine_state().globals;
  const int16_t height = g.pen_height ? *g.pen_height : 0;
  const int16_t width = g.pen_width ? *g.pen_width : 0;
  if (pixels_out) *pixels_out = buffers.pen_pixels;
  if (records_out) *records_out = buffers.row_buffer;
  if (height_out) *height_out = height;
  if (width_out) *width_out = width;
  if (width_again_out) *width_again_out = width;
  return 0;
}

int32_t current_dab_size() {
  const int32_t* slot = engine_state().globals.dab_radius;
  return slot != nullptr ? *slot : 0;
}

int32_t current_dab_angle() {
  const int32_t* slot = engine_state().globals.stroke_angle;
  return slot != nullptr ? *slot : 0;
}

// --- The parameter block and the update-rectangle hook ----------------------

int32_t get_brush_parameters(uint8_t* block) {
  const dab_state* d = engine_state().dab;
  const brush_variant* v = engine_current_variant();
  if (block == nullptr || d == nullptr || v == nullptr) return kSuiteBadParameter;
  uint8_t* b = block;
  Put32(b, 0, d->dab_colour);
  Put32(b, 4, d->dab_second_colour);
  Put32(b, 8, d->paper_colour);
  Put32(b, 12, uint32_t(d->grain));
  Put16(b, 16, uint16_t(int16_t(int8_t(d->mask_mode))));
  Put32(b, 18, uint32_t(d->opacity));
  Put8(b, 22, d->wet_diffuse_mode);
  Put8(b, 23, v->clone_sample != 0 ? 1 : 0);
  Put8(b, 24, d->behavior_bit4);
  PutFixed(b, 26, v->radius_log);
  PutFixed(b, 30, v->base_angle);
  PutFixed(b, 34, v->thinness);
  Put16(b, 38, uint32_t(v->profile));
  Put8(b, 40, v->clone_type);
  Put8(b, 41, v->clone_flags);
  PutFixed(b, 42, v->delta_angle);
  PutFixed(b, 46, v->min_angle);
  PutFixed(b, 50, v->factor);
  PutFixed(b, 54, v->rand_rad);
  PutFixed(b, 58, v->speckle_scale);
  PutFixed(b, 62, v->scale_size);
  Put16(b, 66, v->behavior_flags);
  PutFixed(b, 68, v->advance);
  PutFixed(b, 72, v->min_advance);
  PutFixed(b, 76, v->jitter);
  PutFixed(b, 80, v->h_jitter);
  PutFixed(b, 84, v->s_jitter);
  PutFixed(b, 88, v->v_jitter);
  const int8_t animators[11] = {v->radius_animator,     v->jitter_animator,  v->grain_animator,
                                v->graduation_animator, v->opacity_animator, v->angle_animator,
                                v->bleed_animator,      v->resat_animator,   v->rank1_animator,
                                v->rank2_animator,      v->rank3_animator};
  for (int i = 0; i < 11; ++i) Put8(b, 92 + i, uint8_t(animators[i]));
  Put16(b, 104, uint16_t(v->clone_jitter_amount));
  Put16(b, 106, uint16_t(v->clone_jitter_time_threshold));
  Put16(b, 108, uint16_t(v->njitter));
  const uint16_t resat =
      v->resat <= 0.0f ? 0xFFFF : uint16_t(truncating_float_to_fixed(1.0 - double(v->resat)));
  Put16(b, 110, resat);
  const uint16_t bleed =
      v->bleed >= 1.0f ? 0xFFFF : uint16_t(truncating_float_to_fixed(double(v->bleed)));
  Put16(b, 112, bleed);
  Put8(b, 114, v->pressure_radius != 0 ? 1 : 0);
  Put8(b, 115, v->wet != 0 ? 1 : 0);
  PutFixed(b, 116, v->wet_fringe);
  Put16(b, 120, uint16_t(v->post_diffuse));
  Put16(b, 122, v->tapering_resat);
  PutFixed(b, 124, v->contact_angle);
  PutFixed(b, 128, v->bristle_scale);
  PutFixed(b, 132, v->turn);
  Put16(b, 136, uint16_t(v->stroke_type));
  return 0;
}

int32_t get_update_rect_hook(update_rect_hook_t* out) {
  if (out == nullptr) return kSuiteBadParameter;
  *out = g_update_rect_hook;
  return 0;
}

int32_t set_update_rect_hook(update_rect_hook_t hook) {
  g_update_rect_hook = hook;
  return 0;
}

void copy_update_rect_hook_from_host() {
  g_update_rect_hook = engine_state().callbacks.add_view_update_rect;
}

// --- The colour under the brush --------------------------------------------

EnginePixel sample_clone_colour(const int32_t point[2], EnginePixel colour, bool from_clone_source,
                                bool transform) {
  if (point == nullptr) return colour;
  const int32_t x = point[0] >> 16, y = point[1] >> 16;
  if (from_clone_source) {
    // No source: the given colour, so that no caller paints a made-up one.
    PaintTarget* source = engine_clone_source();
    if (source == nullptr) return colour;
    return SuiteCloneColour(source, x, y, colour, transform);
  }
  const brush_variant* v = engine_current_variant();
  PaintTarget* layer = engine_stroke_layer();
  if (v == nullptr || layer == nullptr || v->resat == 1.0f) return colour;
  if (is_digital_wet_pen_type(v->pen_type) && layer->wet_paint_record() == nullptr) {
    WetPaintRecord* record = new (std::nothrow) WetPaintRecord;
    layer->set_wet_paint_record(record);
    if (record != nullptr) compute_wet_area(record, layer, kWetPaintTag, false);
  }
  const EnginePixel p = SuitePickedColour(*v, layer, x, y);
  if (v->resat == 0.0f) return p;
  return lerp_rgb_float(p, colour, v->resat);
}

// --- The table -------------------------------------------------------------

void fill_brush_suite_services(brush_suite_table* table) {
  if (table == nullptr) return;
  brush_suite_entry* t = table->entries;
  t[1] = Entry(&get_merge_procedure);
  t[2] = Entry(&set_plugin_dab_method);
  t[3] = Entry(&get_stamp_procedure);
  t[4] = Entry(&set_stamp_procedure);
  t[5] = Entry(&get_colour_callback);
  t[6] = Entry(&set_colour_callback);
  t[7] = Entry(&get_position_callback);
  t[8] = Entry(&set_position_callback);
  t[9] = Entry(&get_stroke_callbacks);
  t[10] = Entry(&set_stroke_callbacks);
  t[11] = Entry(&pen_image_rect);
  t[12] = Entry(&no_service);
  t[13] = Entry(&clone_source_info);
  t[14] = Entry(&thread_dab_buffers);
  t[15] = Entry(&grain_row);
  t[16] = Entry(&current_dab_size);
  t[17] = Entry(&current_dab_angle);
  t[18] = Entry(engine_state().callbacks.update_clone_source_marker);
  t[19] = Entry(&choose_grain_offset);
  t[20] = Entry(&update_clone_offset);
  t[21] = Entry(&walk_dab_rows);
  t[22] = Entry(&reset_velocity_animator);
  t[23] = Entry(&evaluate_animator);
  t[24] = Entry(&sample_clone_colour);
  t[25] = Entry(&resaturate_dab);
  t[26] = Entry(&bleed_dab);
  t[27] = Entry(&clone_colour_at_point);
  t[28] = Entry(&plot_dab_at);
  t[29] = Entry(&plot_dab_collecting);
  t[31] = Entry(&get_brush_parameters);
  t[33] = Entry(&get_update_rect_hook);
  t[34] = Entry(&set_update_rect_hook);
}

void reset_brush_suite_for_tests() {
  g_update_rect_hook = nullptr;
}
