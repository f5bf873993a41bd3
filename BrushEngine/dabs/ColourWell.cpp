#include "BrushEngine/dabs/ColourWell.h"

#include <algorithm>
#include <new>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "rip/PackedColour.h"

namespace {

bool empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

bool contains(const QDRect& outer, const QDRect& inner) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

// The row buffer of the well's reads, grown when a wider dab comes.
std::vector<EnginePixel>& RowBuffer() {
  static std::vector<EnginePixel> buffer;
  return buffer;
}

void Alert(int16_t number) {
  if (auto show = engine_state().callbacks.show_alert) show(number);
}

QDRect intersect(const QDRect& a, const QDRect& b) {
  return QDRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

}  // namespace

QDRect pen_rect_at_origin(const pen_image* pen) {
  if (pen == nullptr) return QDRect{0, 0, 0, 0};
  const int16_t top = static_cast<int16_t>(-pen->origin_row);
  const int16_t left = static_cast<int16_t>(-pen->origin_column);
  return QDRect{top, left, static_cast<int16_t>(top + pen->rows),
                static_cast<int16_t>(left + pen->columns)};
}

bool extend_colour_well(const pen_image* pen, EnginePixel* well, const QDRect& pen_bounds,
                        const QDRect& valid) {
  if (pen == nullptr || well == nullptr || empty(pen_bounds)) return false;
  const QDRect p = intersect(pen_rect_at_origin(pen), pen_bounds);
  const QDRect v = intersect(valid, pen_bounds);
  if (empty(p) || empty(v)) return false;
  const int32_t stride = pen_bounds.right - pen_bounds.left;
  auto at = [&](int32_t r, int32_t c) -> EnginePixel& {
    return well[static_cast<int64_t>(r - pen_bounds.top) * stride + (c - pen_bounds.left)];
  };
  bool filled = false;
  // Columns beside the valid part, on the rows that have valid pixels.
  for (int32_t r = std::max(p.top, v.top); r < std::min(p.bottom, v.bottom); ++r) {
    const EnginePixel first = at(r, v.left), last = at(r, v.right - 1);
    for (int32_t c = p.left; c < std::min(p.right, v.left); ++c) {
      at(r, c) = first;
      filled = true;
    }
    for (int32_t c = std::max(p.left, v.right); c < p.right; ++c) {
      at(r, c) = last;
      filled = true;
    }
  }
  // Rows above and below it, from copies of its first and last rows.
  const int32_t from = std::min(p.left, v.left), to = std::max(p.right, v.right);
  const int32_t c0 = std::max<int32_t>(from, pen_bounds.left),
                c1 = std::min<int32_t>(to, pen_bounds.right);
  for (int32_t r = p.top; r < std::min(p.bottom, v.top); ++r) {
    for (int32_t c = c0; c < c1; ++c) at(r, c) = at(v.top, c);
    filled = true;
  }
  for (int32_t r = std::max(p.top, v.bottom); r < p.bottom; ++r) {
    for (int32_t c = c0; c < c1; ++c) at(r, c) = at(v.bottom - 1, c);
    filled = true;
  }
  return filled;
}

void mix_colour_well(const pen_image* pen, EnginePixel* well, const EnginePixel* canvas_pixels,
                     const QDRect& pen_bounds, QDRect* valid, float bleed) {
  if (valid != nullptr) *valid = pen_rect_at_origin(pen);
  if (well == nullptr || canvas_pixels == nullptr || bleed == 0.0f || empty(pen_bounds)) return;
  const int64_t n = static_cast<int64_t>(pen_bounds.bottom - pen_bounds.top) *
                    (pen_bounds.right - pen_bounds.left);
  for (int64_t i = 0; i < n; ++i) well[i] = lerp_rgb_float(well[i], canvas_pixels[i], bleed);
}

void prepare_colour_well(uint32_t position, const pen_image* pen) {
  const under_dab_buffers b = current_under_dab_buffers();
  if (pen == nullptr || b.under_dab_pixels == nullptr || b.under_dab_layer_pixels == nullptr)
    return;
  if (extend_colour_well(pen, b.under_dab_pixels, b.bounds, current_plow_state().depth_rect))
    clear_saved_dab_position();
  read_colour_well(pen, b.under_dab_pixels, b.under_dab_layer_pixels, position, b.bounds);
}

void read_colour_well(const pen_image* pen, EnginePixel* well, EnginePixel* canvas_pixels,
                      uint32_t position, const QDRect& pen_bounds) {
  engine_painting_state& e = engine_state();
  PaintTarget* target = engine_stroke_layer();
  const brush_variant* v = engine_current_variant();
  if (pen == nullptr || well == nullptr || target == nullptr || v == nullptr || e.dab == nullptr ||
      empty(pen_bounds))
    return;
  const QDRect dab = dab_rect_at(pen, position);
  int16_t th = target->target_facts().height, tw = target->target_facts().width;
  if (e.callbacks.get_picture_size != nullptr &&
      e.callbacks.get_picture_size(target, &th, &tw) != 0)
    return;
  const bool clone_mode =
      e.callbacks.current_brush_mode_code != nullptr && e.callbacks.current_brush_mode_code() == 5;
  PaintTarget* source = target;
  int16_t sh = th, sw = tw;
  if (clone_mode) {
    source = engine_clone_source();
    if (source == nullptr || get_thread_scratch(0).pen_pixels == nullptr) return;
    sh = source->target_facts().height, sw = source->target_facts().width;
    if (e.callbacks.get_picture_size != nullptr &&
        e.callbacks.get_picture_size(source, &sh, &sw) != 0)
      return;
  }
  if (dab.top >= th || dab.bottom < 1 || dab.left >= tw || dab.right < 1) return;
  QDRect src = dab;
  auto move = [&src](int32_t dh, int32_t dv) {
    src.left = int16_t(src.left + dh), src.right = int16_t(src.right + dh);
    src.top = int16_t(src.top + dv), src.bottom = int16_t(src.bottom + dv);
  };
  if (e.clone_sample_proc == nullptr)
    move(e.globals.clone_offset_x ? *e.globals.clone_offset_x : 0,
         e.globals.clone_offset_y ? *e.globals.clone_offset_y : 0);
  if (clone_mode && target != engine_stroke_canvas())
    move(target->target_facts().origin_h, target->target_facts().origin_v);
  const int32_t stride = pen_bounds.right - pen_bounds.left;
  // The well is indexed from the pen origin: a pen outside the bounds the
  // buffers were made for cannot use them.
  if (src.bottom - src.top > pen_bounds.bottom - pen_bounds.top || src.right - src.left > stride ||
      !contains(pen_bounds, pen_rect_at_origin(pen))) {
    Alert(kAlertSourceRectTooLarge);
    return;
  }
  std::vector<EnginePixel>& row_buffer = RowBuffer();
  if (row_buffer.size() < size_t(stride)) {
    try {
      row_buffer.assign(size_t(stride), 0);
    } catch (const std::bad_alloc&) {
      row_buffer = {};
      Alert(kEngineAlertOutOfMemory);
      return;
    }
  }
  const int32_t h = int16_t(position >> 16), v0 = int16_t(position & 0xFFFF);
  const int32_t first_row = dab.top - v0 - pen_bounds.top;
  const int32_t first_col = dab.left - h - pen_bounds.left;
  EnginePixel* under_dab = well + first_row * stride + first_col;
  publish_colour_source_rows(under_dab, stride, clone_mode ? nullptr : &dab);

  if (v->bleed > 0.0f && canvas_pixels != nullptr)
    read_paint_under_rect(dab, canvas_pixels, stride, first_row, first_col, row_buffer.data(), 0);

  const float r = v->resat * v->resat;
  if (r <= 0.0f) return;
  const int32_t width = dab.right - dab.left;
  if (clone_mode) {
    EnginePixel* row = row_buffer.data();
    for (int32_t i = 0; i < dab.bottom - dab.top; ++i) {
      EnginePixel* w = under_dab + i * stride;
      // Pixels the fetch leaves alone mix with themselves.
      std::copy(w, w + width, row);
      const int32_t y = src.top + i;
      if (source->target_facts().is_document) {
        FetchCanvasSourceRow(int16_t(y), src.left, int16_t(width), row);
      } else {
        const int32_t l = std::max<int32_t>(src.left, 0), rt = std::min<int32_t>(src.right, sw);
        if (rt > l && sh > 0) {
          FetchCanvasSourceRow(int16_t(std::clamp<int32_t>(y, 0, sh - 1)), int16_t(l),
                               int16_t(rt - l), row + (l - src.left));
          std::fill(row, row + (l - src.left), row[l - src.left]);
          std::fill(row + (rt - src.left), row + width, row[rt - 1 - src.left]);
        }
      }
      for (int32_t x = 0; x < width; ++x) w[x] = lerp_rgb_float(w[x], row[x], r);
    }
    return;
  }
  const EnginePixel colour = e.dab->dab_colour;
  const int64_t n = int64_t(pen_bounds.bottom - pen_bounds.top) * stride;
  for (int64_t i = 0; i < n; ++i) well[i] = lerp_rgb_float(well[i], colour, r);
}

void bleed_colour_well(uint32_t, const pen_image* pen) {
  const under_dab_buffers b = current_under_dab_buffers();
  const brush_variant* v = engine_current_variant();
  if (pen == nullptr || b.under_dab_pixels == nullptr || b.under_dab_layer_pixels == nullptr)
    return;
  QDRect valid{};
  // The canvas under the dab is read only for a bleed above 0.
  const float bleed = (v != nullptr && v->bleed > 0.0f) ? v->bleed : 0.0f;
  mix_colour_well(pen, b.under_dab_pixels, b.under_dab_layer_pixels, b.bounds, &valid, bleed);
  set_plow_depth_rect(valid);
}

void reset_colour_well_for_tests() {
  RowBuffer() = {};
}
