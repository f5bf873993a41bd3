#include "BrushEngine/dabs/DabPlot.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"

namespace {

int32_t Log2Phases(int32_t n) {
  // 1, 2, 4 or 8 phases; -1 for any other count.
  if (n < 1 || n > 8 || !std::has_single_bit(uint32_t(n))) return -1;
  return std::countr_zero(uint32_t(n));
}

bool Fits16(int32_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// The wet state of the stroke layer when it is a watercolour layer whose wet
// rectangle the plotted dabs grow; none otherwise.
TargetWetState WatercolourLayer(PaintTarget* target) {
  if (target->target_facts().kind != TargetKind::watercolour_layer) return {};
  TargetWetState wet = target->target_wet_state();
  if (wet.dry == nullptr || wet.wet_rect == nullptr) return {};
  return wet;
}

// Plots one wrap copy at the 16.16 point (x, y); the clipped rectangle goes
// to `collect` (united) when given, else to the host as stroke damage, and
// into the wet rectangle of `wet` when given.
void PlotOne(const pen_image* image, uint32_t position, int32_t x, int32_t y, PaintTarget* target,
             const TargetFacts& facts, QDRect* collect, const TargetWetState& wet) {
  engine_painting_state& e = engine_state();
  dab_state* dab = e.dab;
  int16_t height = facts.height, width = facts.width;
  if (e.callbacks.get_picture_size != nullptr &&
      e.callbacks.get_picture_size(target, &height, &width) != 0)
    return;
  const QDRect r = dab_rect_at(image, position);
  if (r.top >= height || r.bottom < 1 || r.left >= width || r.right < 1) return;
  const QDRect clip{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0),
                    std::min<int16_t>(r.bottom, height), std::min<int16_t>(r.right, width)};
  dab->dab_clip_rect = clip;
  dab->position_x = x;
  dab->position_y = y;
  const bool depth = e.merge_proc_2 != nullptr && e.dab_proc_2 != nullptr &&
                     target->has_plane(TargetPlane::depth) && (dab->z_drawing_mask & 2) != 0;
  const bool colour = !depth || (dab->z_drawing_mask & 1) != 0;
  if (colour) {
    if (dab_proc_t proc = installed_dab_proc()) proc(image, position, &clip, target, dab);
  }
  if (depth) e.dab_proc_2(image, position, &clip, target, dab);
  if (wet.dry != nullptr) {
    if (*wet.dry != 0) {
      *wet.wet_rect = clip;
      *wet.dry = 0;
    } else {
      unite_dab_rect(wet.wet_rect, clip);
    }
  }
  if (collect != nullptr) {
    unite_dab_rect(collect, clip);
  } else if (e.callbacks.accumulate_stroke_rect != nullptr && !hold_stroke_damage(clip)) {
    // A kept dab's damage reaches the host once its pixels are there.
    e.callbacks.accumulate_stroke_rect(&clip, true, false);
  }
}

}  // namespace

void unite_dab_rect(QDRect* into, const QDRect& r) {
  if (r.bottom <= r.top || r.right <= r.left) return;
  if (into->bottom <= into->top || into->right <= into->left) {
    *into = r;
    return;
  }
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

bool pen_phase_at(int32_t x, int32_t y, const pen_record* pen, uint32_t* position,
                  const pen_image** image) {
  if (pen == nullptr) return false;
  const int32_t n = pen->phase_count;
  const int32_t s = Log2Phases(n);
  if (s < 0) return false;
  // floor(v / 65536 x n + 0.5) exactly: the arithmetic shift floors.
  const int64_t X = (int64_t(x) * n + 0x8000) >> 16;
  const int64_t Y = (int64_t(y) * n + 0x8000) >> 16;
  const pen_image* phase = pen->phases[(Y & (n - 1)) * n + (X & (n - 1))];
  if (phase == nullptr) return false;
  if (position != nullptr)
    *position = (uint32_t(uint16_t(X >> s)) << 16) | uint32_t(uint16_t(Y >> s));
  if (image != nullptr) *image = phase;
  return true;
}

void plot_dab_at(const pen_image* image, uint32_t position) {
  plot_dab_collecting(image, position, nullptr);
}

void plot_dab_collecting(const pen_image* image, uint32_t position, QDRect* painted) {
  dab_plot_options options;
  options.x = int32_t(int16_t(position >> 16)) * 65536;
  options.y = int32_t(int16_t(position & 0xFFFF)) * 65536;
  options.painted = painted;
  plot_dab_with(image, position, options);
}

void plot_dab_with(const pen_image* image, uint32_t position, const dab_plot_options& options) {
  engine_painting_state& e = engine_state();
  PaintTarget* target = options.target != nullptr ? options.target : engine_stroke_layer();
  if (image == nullptr || target == nullptr || e.dab == nullptr) return;
  // A layer's dabs wrap by the settings of its canvas.
  const PaintTarget* settings = target;
  const PaintTarget* c = options.target != nullptr ? options.document : engine_stroke_canvas();
  if (c != nullptr && c != target) settings = c;
  const TargetFacts facts = target->target_facts();
  const TargetWetState wet = options.wet_watercolour ? WatercolourLayer(target) : TargetWetState{};
  const int32_t h0 = int16_t(position >> 16), v0 = int16_t(position & 0xFFFF);
  float x = float(h0), y = float(v0);
  int16_t counter = 0;
  do {
    const int32_t h = int32_t(x), v = int32_t(y);
    if (Fits16(h) && Fits16(v)) {  // farther out no picture is reached
      // A copy's point moves with it by whole pixels (unsigned: a far copy
      // wraps rather than overflowing).
      const int32_t px = int32_t(uint32_t(options.x) + (uint32_t(h - h0) << 16));
      const int32_t py = int32_t(uint32_t(options.y) + (uint32_t(v - v0) << 16));
      PlotOne(image, (uint32_t(uint16_t(h)) << 16) | uint32_t(uint16_t(v)), px, py, target, facts,
              options.painted, wet);
    }
  } while (next_wrap_copy(&counter, &x, &y, settings));
}
