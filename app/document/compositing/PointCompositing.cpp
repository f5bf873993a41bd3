#include "app/document/compositing/PointCompositing.h"

#include <algorithm>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "rip/CompositeMethods.h"
#include "rip/LayerPixels.h"
#include "rip/PackedColour.h"
#include "rip/Pigments.h"
#include "rip/Renderer.h"

namespace {

inline bool Contains(const QDRect& r, int32_t x, int32_t y) {
  return r.top <= y && y < r.bottom && r.left <= x && x < r.right;
}

inline bool ContainsFixed(const QDRect& r, int32_t x, int32_t y) {
  return int64_t(r.top) * 65536 <= y && y < int64_t(r.bottom) * 65536 &&
         int64_t(r.left) * 65536 <= x && x < int64_t(r.right) * 65536;
}

// The colour pixel of a picture at a canvas point (its own frame by its
// origin).
uint32_t PixelAtCanvas(const picture* p, int32_t x, int32_t y) {
  const SampleLayer v = sample_layer_of(p);
  return get_layer_color_pixel(&v, int16_t(x - p->origin_h), int16_t(y - p->origin_v));
}

// Composites the shape's existing rasters, or its colours where the point
// lies in its fill or on its stroke, into `result`.
void CompositeShapePoint(shape* sh, int32_t x, int32_t y, uint32_t* result) {
  const LongPoint fixed{x * 65536 + 0x8000, y * 65536 + 0x8000};
  if (sh->fill_raster) {
    composite_pixel_with_layer_kernel(sh->fill_raster, result,
                                      PixelAtCanvas(sh->fill_raster, x, y));
  } else if ((sh->flags & kFloaterShapeFilled) && shape_kind().fill_contains_point(fixed, sh)) {
    composite_pixel_with_shape_kernel(sh, result, sh->fill_colour, false);
  }
  if (sh->stroke_raster) {
    composite_pixel_with_layer_kernel(sh->stroke_raster, result,
                                      PixelAtCanvas(sh->stroke_raster, x, y));
  } else if ((sh->flags & kFloaterShapeStroked) && shape_kind().stroke_contains_point(fixed, sh)) {
    composite_pixel_with_shape_kernel(sh, result, sh->stroke_colour, false);
  }
}

// The canvas and the visible layers up to `stop` at canvas point (x, y).
uint32_t CompositePoint(canvas* doc, const cruiser* stop, int16_t x, int16_t y, bool draw_text) {
  uint32_t result = get_layer_display_pixel(doc, x, y);
  if (list_is_empty(&doc->children)) return result;
  LayerIterator it;
  layer_iter_init(&it, &doc->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l && l != stop; l = layer_iter_next(&it)) {
    if (floater_hidden(l) || !Contains(l->bounds, x, y)) continue;
    const int16_t lx = int16_t(std::max(x - l->origin_h, 0));
    const int16_t ly = int16_t(y - l->origin_v);
    switch (l->kind) {
      case kFloaterGroup:
        break;
      case kFloaterText: {
        if (!draw_text) break;
        TextTransform t;
        t.tx = float(-x);
        t.ty = float(-y);
        text_kind().render(static_cast<text_cruiser*>(l), t, &result, 1, 1, QDRect{0, 0, 1, 1},
                           true);
        break;
      }
      case kFloaterShape:
        CompositeShapePoint(static_cast<shape*>(l), x, y, &result);
        break;
      default:
        if (picture* lp = dynamic_cast<picture*>(l))
          composite_pixel_with_layer_kernel(lp, &result, get_layer_display_pixel(lp, lx, ly));
        break;
    }
  }
  return result & 0xFFFFFFu;
}

// One picture's 2 x 2 pairs at a canvas 16.16 point, composited over the
// result's pairs with its kernel.
void CompositePairs(const picture* p, int32_t x, int32_t y, uint32_t top[2], uint32_t bottom[2]) {
  const SampleLayer v = sample_layer_of(p);
  const int32_t lx = std::max<int32_t>(x - p->origin_h * 65536, 0);
  const int32_t ly = y - p->origin_v * 65536;
  uint32_t lt[2], lb[2];
  uint16_t fx, fy;
  if (!fetch_plane_2x2(&v, kPlaneColour, lx, ly, nullptr, nullptr, lt, lb, &fx, &fy)) return;
  select_layer_composite_kernel(p, false);
  CompositeKernel k = GetCompositeKernel(GetRIPGlobals());
  k(top, lt, 2);
  k(bottom, lb, 2);
}

// The sub-pixel composite's pairs and fractions; false when the canvas
// neighbourhood cannot be read.
bool CompositeQuad(canvas* doc, const cruiser* stop, int32_t x, int32_t y, uint32_t top[2],
                   uint32_t bottom[2], uint16_t* fx, uint16_t* fy) {
  const SampleLayer c = sample_layer_of(doc);
  if (!fetch_plane_2x2(&c, kPlaneColour, x, y, nullptr, nullptr, top, bottom, fx, fy)) return false;
  if (list_is_empty(&doc->children)) return true;
  LayerIterator it;
  layer_iter_init(&it, &doc->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l && l != stop; l = layer_iter_next(&it)) {
    if (floater_hidden(l) || !ContainsFixed(l->bounds, x, y)) continue;
    if (l->kind == kFloaterGroup || l->kind == kFloaterText) continue;
    if (l->kind == kFloaterShape) {
      // Only rasters the shape already has: reads never render.
      const shape* sh = static_cast<const shape*>(l);
      if (sh->fill_raster) CompositePairs(sh->fill_raster, x, y, top, bottom);
      if (sh->stroke_raster) CompositePairs(sh->stroke_raster, x, y, top, bottom);
      continue;
    }
    if (const picture* lp = dynamic_cast<const picture*>(l)) CompositePairs(lp, x, y, top, bottom);
  }
  return true;
}

}  // namespace

SampleLayer sample_layer_of(const picture* p) {
  SampleLayer v;
  if (!p) return v;
  v.width = p->width;
  v.height = p->height;
  v.colour = p->colour_plane.GetPicture();
  v.second = p->wet_plane.GetPicture();
  v.wet = p->wet_paint_plane.GetPicture();
  v.depth = p->depth_plane.GetPicture();
  v.value_kind = v.colour ? GetPictureKind(v.colour) : 0;
  v.repeat_on = p->wrap_on;
  v.repeat_mode = p->wrap_mode;
  v.repeat_offset = p->wrap_shift;
  // Layers keep their transparency in the top byte (255 transparent); a
  // canvas keeps its selection mask there.
  v.is_layer = dynamic_cast<const canvas*>(p) == nullptr;
  v.carries_transparency = v.is_layer;
  v.inverted_transparency = 0;
  return v;
}

uint32_t get_layer_display_pixel(picture* l, int16_t x, int16_t y) {
  if (!l) return 0;
  const SampleLayer v = sample_layer_of(l);
  uint32_t c = get_layer_color_pixel(&v, x, y);
  if (l->wet_paint_state && l->wet_paint_plane.IsValid()) {
    const uint32_t w = get_layer_pixel(&v, kPlaneWetPaint, x, y);
    const float fringe = float(wet_fringe_amount()) / 65536.0f;
    if (dynamic_cast<const canvas*>(l))
      Renderer::applyWetPaint(&c, &w, 1, fringe);
    else
      Renderer::applyWetPaintLayer(&c, &w, 1, fringe);
  }
  return c;
}

void composite_pixel_with_layer_kernel(const picture* l, uint32_t* destination, uint32_t source) {
  if (!l || !destination) return;
  select_layer_composite_kernel(l, false);
  GetCompositeKernel(GetRIPGlobals())(destination, &source, 1);
}

void composite_pixel_with_shape_kernel(const shape* s, uint32_t* destination, uint32_t source,
                                       bool stroke) {
  if (!s || !destination) return;
  select_shape_composite_kernel(s, stroke);
  GetCompositeKernel(GetRIPGlobals())(destination, &source, 1);
}

uint32_t get_composite_pixel(canvas* doc, int16_t x, int16_t y) {
  return doc ? CompositePoint(doc, nullptr, x, y, true) : 0;
}

uint32_t get_composite_pixel_avg(canvas* doc, int16_t x, int16_t y, int32_t radius) {
  if (radius < kFivePointRadius) return get_composite_pixel(doc, x, y);
  const int16_t d = five_point_step(radius);
  const uint32_t c[5] = {
      get_composite_pixel(doc, x, y), get_composite_pixel(doc, int16_t(x - d), y),
      get_composite_pixel(doc, int16_t(x + d), y), get_composite_pixel(doc, x, int16_t(y - d)),
      get_composite_pixel(doc, x, int16_t(y + d))};
  return five_point_colour_mean(c);
}

uint32_t get_composite_pixel_below(canvas* doc, const cruiser* l, int16_t x, int16_t y) {
  if (!doc) return 0;
  const SampleLayer v = sample_layer_of(doc);
  wrap_layer_point(&v, &x, &y);
  return CompositePoint(doc, l, x, y, false);
}

uint32_t get_layers_composite_pixel(canvas* doc, int16_t x, int16_t y) {
  uint32_t result = 0xFFFFFFFFu;
  if (!doc || list_is_empty(&doc->children)) return result;
  const int32_t px = x + doc->bounds.left, py = y + doc->bounds.top;
  LayerIterator it;
  layer_iter_init(&it, &doc->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l; l = layer_iter_next(&it)) {
    if (floater_hidden(l) || !Contains(l->bounds, px, py)) continue;
    if (l->kind == kFloaterGroup || l->kind == kFloaterText) continue;
    if (l->kind == kFloaterShape) {
      shape* sh = static_cast<shape*>(l);
      const LongPoint fixed{px * 65536 + 0x8000, py * 65536 + 0x8000};
      if (sh->fill_raster) {
        composite_pixel_with_layer_kernel(sh->fill_raster, &result,
                                          PixelAtCanvas(sh->fill_raster, px, py));
      } else if ((sh->flags & kFloaterShapeFilled) && shape_kind().fill_contains_point(fixed, sh)) {
        result = sh->fill_colour;
      }
      if (sh->stroke_raster) {
        composite_pixel_with_layer_kernel(sh->stroke_raster, &result,
                                          PixelAtCanvas(sh->stroke_raster, px, py));
      } else if ((sh->flags & kFloaterShapeStroked) &&
                 shape_kind().stroke_contains_point(fixed, sh)) {
        result = sh->stroke_colour;
      }
      continue;
    }
    if (picture* lp = dynamic_cast<picture*>(l)) {
      const SampleLayer v = sample_layer_of(lp);
      composite_pixel_with_layer_kernel(
          lp, &result,
          get_layer_color_pixel(&v, int16_t(px - l->origin_h), int16_t(py - l->origin_v)));
    }
  }
  return result & 0xFFFFFFu;
}

uint32_t get_group_composite_pixel(cruiser* group, int16_t x, int16_t y) {
  auto* g = dynamic_cast<cruiser_group*>(group);
  if (g == nullptr || list_is_empty(&g->children)) return 0xFFFFFFFFu;
  uint32_t result = 0xFFFFFFFFu;
  LayerIterator it;
  layer_iter_init(&it, &g->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l; l = layer_iter_next(&it)) {
    if (floater_hidden(l) || !Contains(l->bounds, x, y)) continue;
    auto* lp = dynamic_cast<picture*>(l);
    if (lp == nullptr || l->kind == kFloaterGroup || l->kind == kFloaterText) continue;
    const SampleLayer v = sample_layer_of(lp);
    composite_pixel_with_layer_kernel(
        lp, &result, get_layer_color_pixel(&v, int16_t(x - l->origin_h), int16_t(y - l->origin_v)));
  }
  return result & 0xFFFFFFu;
}

uint32_t get_layer_pixel_over_paper(canvas* doc, picture* l, int16_t x, int16_t y) {
  if (!doc || !l) return 0;
  uint32_t result = doc->paper_colour;
  const SampleLayer v = sample_layer_of(l);
  composite_pixel_with_layer_kernel(l, &result, get_layer_color_pixel(&v, x, y));
  return result & 0xFFFFFFu;
}

uint32_t get_composite_pixel_fixed(canvas* doc, int32_t x, int32_t y) {
  uint32_t top[2], bottom[2];
  uint16_t fx, fy;
  if (!doc || !CompositeQuad(doc, nullptr, x, y, top, bottom, &fx, &fy)) return 0;
  return bilinear_2x2(top, bottom, fx, fy) & 0xFFFFFFu;
}

uint32_t get_composite_below_fixed(canvas* doc, const cruiser* l, int32_t x, int32_t y) {
  uint32_t top[2], bottom[2];
  uint16_t fx, fy;
  if (!doc || !CompositeQuad(doc, l, x, y, top, bottom, &fx, &fy)) return 0;
  return bilinear_2x2(top, bottom, fx, fy) & 0xFFFFFFu;
}

void get_composite_rgb12_fixed(canvas* doc, int32_t x, int32_t y, int32_t out[3]) {
  uint32_t top[2], bottom[2];
  uint16_t fx, fy;
  if (!doc || !CompositeQuad(doc, nullptr, x, y, top, bottom, &fx, &fy)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  bilinear_2x2_rgb12(top, bottom, fx, fy, out);
  for (int k = 0; k < 3; ++k) out[k] >>= 3;
}

namespace {

inline bool ChannelIsMask(int16_t kind) {
  return kind == 2 || kind == 3 || kind == 4;
}

inline uint32_t Grey(uint32_t v) {
  return (v & 0xFF000000u) | ((v >> 24) * 0x010101u);
}

// A pixel in white-amount form repacked as the colour it shows.
uint32_t WithoutWhite(uint32_t p) {
  uint16_t w, r, g, b;
  unpack_color_white_amount(p, &w, &r, &g, &b);
  return (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

struct SourceRules {
  picture* layer;
  canvas* doc;
  bool is_target;
  bool pick_up;
  bool white;
};

// The pick-up rule: a partly transparent pixel over what lies below it.
uint32_t PickedUp(const SourceRules& r, uint32_t p, int16_t x, int16_t y) {
  if ((p >> 24) == 0 || !r.doc) return p;
  uint32_t below = get_composite_pixel_below(r.doc, r.layer, int16_t(x + r.layer->origin_h),
                                             int16_t(y + r.layer->origin_v));
  composite_pixel_with_layer_kernel(r.layer, &below, p);
  return below;
}

// One point's colour as the five-point mean reads it.
uint32_t SourcePoint(const SourceRules& r, int16_t selector, int16_t x, int16_t y) {
  if (ChannelIsMask(current_channel_kind()))
    return Grey(current_channel_value_wrapped(r.layer, x, y));
  const SampleLayer v = sample_layer_of(r.layer);
  const uint32_t p = get_layer_pixel(&v, selector, x, y);
  if (selector == kPlaneColour && r.is_target && r.pick_up) return PickedUp(r, p, x, y);
  if (r.white) return WithoutWhite(p);
  return p;
}

}  // namespace

uint32_t get_brush_source_color(picture* l, int16_t selector, int16_t x, int16_t y,
                                int32_t radius) {
  if (!l) return 0;
  const PigmentColourSettings* pc = pigment_colour_settings;
  SourceRules r{l, get_current_picture(), get_paint_target() == l,
                pc && pc->pick_up_underlying_colour, false};
  r.white = r.is_target && pc && pc->colour_plus_white_amount;
  const bool channel = ChannelIsMask(current_channel_kind());
  if (radius < kFivePointRadius) {
    if (channel) return Grey(current_channel_value_wrapped(l, x, y));
    const SampleLayer v = sample_layer_of(l);
    if (selector != kPlaneColour || !r.is_target) return get_layer_pixel(&v, selector, x, y);
    const uint32_t p = get_layer_color_pixel(&v, x, y);
    if (r.pick_up) return PickedUp(r, p, x, y);
    return r.white ? WithoutWhite(p) : p;
  }
  const int16_t* absorption = pc ? pc->absorption_table : nullptr;
  const uint8_t* density = pc ? pc->density_table : nullptr;
  if (!absorption || !density) return 0;
  const int16_t d = five_point_step(radius);
  const int16_t px[5] = {int16_t(x - d), int16_t(x + d), x, x, x};
  const int16_t py[5] = {y, y, int16_t(y - d), int16_t(y + d), y};
  // With the layer as target and the document's selection in use, a point
  // counts only where the selection lets paint through; the centre counts
  // when nothing else did.
  const SelectionPaintSide side = selection_paint_side(r.doc);
  const bool masked = r.is_target && side != SelectionPaintSide::anywhere;
  // The mask byte that shuts paint out: 255 (unselected) when painting
  // inside, 0 (fully selected) when painting outside.
  const uint32_t e = side == SelectionPaintSide::inside ? 255 : 0;
  const SampleLayer dv = sample_layer_of(r.doc);
  int32_t sum[3] = {0, 0, 0}, count = 0;
  for (int i = 0; i < 5; ++i) {
    if (masked) {
      const int16_t mx = channel ? px[i] : int16_t(px[i] + l->origin_h);
      const int16_t my = channel ? py[i] : int16_t(py[i] + l->origin_v);
      const bool lets_through = (get_layer_color_pixel(&dv, mx, my) >> 24) != e;
      if (!lets_through && !(i == 4 && count == 0)) continue;
    }
    const uint32_t c = SourcePoint(r, selector, px[i], py[i]);
    for (int k = 0; k < 3; ++k) sum[k] += absorption[(c >> (16 - 8 * k)) & 0xFF];
    ++count;
  }
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t m = masked ? (sum[k] + (count + 1) / 2) / count : (sum[k] + 3) / 5;
    out |= uint32_t(density[m]) << (16 - 8 * k);
  }
  return out;
}

uint32_t get_saved_pixel(canvas* doc, int16_t x, int16_t y) {
  TilePicture* plane = nullptr;
  int16_t w = 0, h = 0;
  if (!doc || !top_undo_saved_colour(doc, &plane, &w, &h) || !plane) return 0;
  x = int16_t(std::clamp<int32_t>(x, 0, std::max(doc->width - 1, 0)));
  y = int16_t(std::clamp<int32_t>(y, 0, std::max(doc->height - 1, 0)));
  return GetPicturePixel(plane, y, x);
}

uint32_t sample_undo_colour_bilinear(canvas* doc, int32_t x, int32_t y, bool* ok) {
  if (ok) *ok = false;
  TilePicture* plane = nullptr;
  int16_t w = 0, h = 0;
  if (!doc || !top_undo_saved_colour(doc, &plane, &w, &h) || !plane) return 0;
  return sample_plane_clamped_bilinear(plane, w, h, x, y, ok);
}
