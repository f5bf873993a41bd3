#include "app/document/compositing/LayerRowCompositing.h"

#include <algorithm>
#include <initializer_list>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"

namespace {

// How one walk differs between the variants.
struct LineOptions {
  bool column = false;
  cruiser* stop = nullptr;
  bool skip_vector = false;
  bool transparent_destination = false;  // kernel selection flag
  bool render_caches_and_masks = false;
  bool layer_frame_prologue = false;  // else the line's canvas start
  bool text_flag = false;
  bool clear_full_composite = false;  // for the kernel selection only
  bool shapes_by_renderer = false;    // rasters not used
  bool no_wet = false;
  const PreviewPixels* preview = nullptr;  // the effect preview's target pixels
};

// The layer's kernel, with its full-composite byte cleared for the call when
// the options say so.
void SelectKernel(picture* l, const LineOptions& o) {
  if (!o.clear_full_composite) {
    select_layer_composite_kernel(l, o.transparent_destination);
    return;
  }
  const uint8_t saved = l->full_composite;
  l->full_composite = 0;
  select_layer_composite_kernel(l, o.transparent_destination);
  l->full_composite = saved;
}

// Reads a line of a floater's plane (row or column) into buf.
void ReadColour(picture* p, bool column, int32_t row, int32_t col, int32_t n, uint32_t* buf) {
  TilePicture* tp = p->colour_plane.GetPicture();
  auto read = [&] {
    return column ? ReadPictureColumn(tp, int16_t(row), int16_t(col), int16_t(n), buf)
                  : GetPictureRow(tp, int16_t(row), int16_t(col), int16_t(n), buf);
  };
  if (!tp || !read()) {
    // A part the tile store cannot supply draws nothing.
    std::fill(buf, buf + n, 0xFFFFFFFFu);
    if (tp) read();
  }
}

// The wet plane's words along a column.
void ApplyWetColumn(picture* p, int16_t y, int16_t x, int16_t n, uint32_t* pixels, bool canvas_form,
                    uint32_t* scratch) {
  if (!p->wet_paint_state || !p->wet_paint_plane.IsValid()) return;
  if (!ReadPictureColumn(p->wet_paint_plane.GetPicture(), y, x, n, scratch)) {
    std::fill(scratch, scratch + n, Renderer::kNoWetPaint);
    ReadPictureColumn(p->wet_paint_plane.GetPicture(), y, x, n, scratch);
  }
  const float fringe = float(wet_fringe_amount()) / 65536.0f;
  if (canvas_form)
    Renderer::applyWetPaint(pixels, scratch, n, fringe);
  else
    Renderer::applyWetPaintLayer(pixels, scratch, n, fringe);
}

// Scales each layer pixel's opacity by its mask byte m (0 hides the pixel,
// 255 keeps it); fully transparent pixels are left as they are.
void ApplyMaskBytes(uint32_t* row, const uint8_t* mask, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t t = row[i] >> 24;
    if (t == 255) continue;
    const uint32_t m = mask[i];
    const uint32_t nt = 255 - (m * (255 - t) + 127) / 255;
    row[i] = (row[i] & 0xFFFFFFu) | (nt << 24);
  }
}

// Draws a shape's fill or stroke over the line: its raster through its
// kernel, else the renderer when the shape has that part.
void DrawShapePart(shape* sh, picture* raster, bool stroke, bool has_part, const LineOptions& o,
                   int16_t y, int16_t x, int16_t count, const LayerSpan& span, uint32_t* out,
                   uint32_t* layer_row) {
  if (raster) {
    // The raster's own frame: canvas point of the span's first pixel minus
    // the raster's origin.
    const int32_t cx = o.column ? x : x + span.start;
    const int32_t cy = o.column ? y + span.start : y;
    const int32_t rr = cy - raster->origin_v, rc = cx - raster->origin_h;
    TilePicture* tp = raster->colour_plane.GetPicture();
    if (o.column)
      ReadPictureColumnClipped(tp, int16_t(rr), int16_t(rc), int16_t(span.count), layer_row);
    else
      ReadPictureRowClipped(tp, int16_t(rr), int16_t(rc), int16_t(span.count), layer_row);
    SelectKernel(raster, o);
    if (o.layer_frame_prologue)
      CallCompositePrologue(GetRIPGlobals(), rc, rr);
    else
      CallCompositePrologue(GetRIPGlobals(), x, y);
    GetCompositeKernel(GetRIPGlobals())(out + span.start, layer_row, int16_t(span.count));
    return;
  }
  if (!has_part) return;
  const QDRect line = o.column ? QDRect{y, x, int16_t(y + count), int16_t(x + 1)}
                               : QDRect{y, x, int16_t(y + 1), int16_t(x + count)};
  const QDRect src{std::max(line.top, sh->bounds.top), std::max(line.left, sh->bounds.left),
                   std::min(line.bottom, sh->bounds.bottom),
                   std::min(line.right, sh->bounds.right)};
  if (src.bottom <= src.top || src.right <= src.left) return;
  const QDRect dst{int16_t(src.top - y), int16_t(src.left - x), int16_t(src.bottom - y),
                   int16_t(src.right - x)};
  shape_kind().render_to_buffer(sh, src, 1, out, o.column ? count : int16_t(1),
                                o.column ? int16_t(1) : count, dst, stroke, false, false);
}

void DrawText(text_cruiser* t, const LineOptions& o, int16_t y, int16_t x, int16_t count,
              uint32_t* out) {
  const QDRect line = o.column ? QDRect{y, x, int16_t(y + count), int16_t(x + 1)}
                               : QDRect{y, x, int16_t(y + 1), int16_t(x + count)};
  const QDRect in{std::max(line.top, t->bounds.top), std::max(line.left, t->bounds.left),
                  std::min(line.bottom, t->bounds.bottom), std::min(line.right, t->bounds.right)};
  if (in.bottom <= in.top || in.right <= in.left) return;
  TextTransform tr;
  tr.tx = float(-x);
  tr.ty = float(-y);
  const QDRect dst{int16_t(in.top - y), int16_t(in.left - x), int16_t(in.bottom - y),
                   int16_t(in.right - x)};
  text_kind().render(t, tr, out, o.column ? count : int16_t(1), o.column ? int16_t(1) : count, dst,
                     o.text_flag);
}

// The effect preview's target layer over a row span: its processed pixels
// copied as they are (full-composite byte set, or a layer-bound channel
// current), else given back the layer's stored top bytes and composited.
// False when nothing was drawn.
bool DrawPreviewTarget(picture* l, const LineOptions& o, int16_t y, int16_t x,
                       const LayerSpan& span, uint32_t* out, uint32_t* row) {
  const PreviewPixels& pv = *o.preview;
  const int32_t cx0 = x + span.start;
  const bool copy = l->full_composite != 0 || current_channel_kind() == kChannelLayerBound;
  if (copy) {
    for (int32_t i = 0; i < span.count; ++i)
      if (pv.holds(cx0 + i, y)) out[span.start + i] = *pv.at(cx0 + i, y);
    return true;
  }
  ReadColour(l, false, span.row, span.column, span.count, row);
  for (int32_t i = 0; i < span.count; ++i)
    if (pv.holds(cx0 + i, y)) row[i] = (*pv.at(cx0 + i, y) & 0xFFFFFFu) | (row[i] & 0xFF000000u);
  SelectKernel(l, o);
  CallCompositePrologue(GetRIPGlobals(), span.column, span.row);
  GetCompositeKernel(GetRIPGlobals())(out + span.start, row, int16_t(span.count));
  return true;
}

// Draws every visible layer of P (up to `stop`) over the line in `out`.
// Returns true when a pixel layer was drawn.
bool DrawLayers(picture* p, const LineOptions& o, int16_t y, int16_t x, int16_t count,
                uint32_t* out) {
  bool drew_pixels = false;
  if (list_is_empty(&p->children)) return false;
  CompositeBuffers* b = alloc_composite_buffers() ? &composite_buffers() : nullptr;
  if (!b) return false;
  LayerIterator it;
  layer_iter_init(&it, &p->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l && l != o.stop; l = layer_iter_next(&it)) {
    if (floater_hidden(l)) continue;
    cruiser* src = l;
    LayerMaskPlane mask;
    bool masked = o.render_caches_and_masks && floater_layer_mask(l, &mask);
    if (masked && !floater_render_stale(l)) {
      if (picture* cache = get_layer_render_cache(l)) {
        src = cache;
        masked = floater_layer_mask(src, &mask);
      }
    }
    LayerSpan span;
    if (!clip_layer_span(src, y, x, count, o.column, &span)) continue;
    switch (src->kind) {
      case kFloaterGroup:
        break;
      case kFloaterShape: {
        if (o.skip_vector && !(src->flags & kFloaterAsPixels)) break;
        shape* sh = static_cast<shape*>(src);
        DrawShapePart(sh, o.shapes_by_renderer ? nullptr : sh->fill_raster, false,
                      (src->flags & kFloaterShapeFilled) != 0, o, y, x, count, span, out,
                      b->layer_row);
        DrawShapePart(sh, o.shapes_by_renderer ? nullptr : sh->stroke_raster, true,
                      (src->flags & kFloaterShapeStroked) != 0, o, y, x, count, span, out,
                      b->layer_row);
        break;
      }
      case kFloaterText:
        if (o.skip_vector && !(src->flags & kFloaterAsPixels)) break;
        DrawText(static_cast<text_cruiser*>(src), o, y, x, count, out);
        break;
      default: {
        picture* lp = dynamic_cast<picture*>(src);
        if (!lp) break;
        uint32_t* row = b->layer_row;
        if (o.preview && lp == o.preview->target && !o.column) {
          if (DrawPreviewTarget(lp, o, y, x, span, out, row)) drew_pixels = true;
          break;
        }
        if (o.no_wet) {
          ReadColour(lp, o.column, span.row, span.column, span.count, row);
        } else if (o.column) {
          ReadColour(lp, true, span.row, span.column, span.count, row);
          WetPaintRecord* r = lp->wet_paint_state;
          if (r && wet_paint_is_dry(r) == 0)
            ApplyWetColumn(lp, int16_t(span.row), int16_t(span.column), int16_t(span.count), row,
                           false, b->layer_row2);
        } else {
          get_layer_row_wet(lp, int16_t(span.row), int16_t(span.column), int16_t(span.count), row);
        }
        if (masked && mask.plane) {
          uint8_t* m = b->mask_row;
          std::fill(m, m + span.count, uint8_t(255));
          const int32_t cy = o.column ? y + span.start : y;
          const int32_t cx = o.column ? x : x + span.start;
          if (!o.column)
            GetPictureRowBytes(mask.plane, int16_t(cy - mask.v), int16_t(cx - mask.h),
                               int16_t(span.count), m, false);
          ApplyMaskBytes(row, m, span.count);
        }
        SelectKernel(lp, o);
        if (o.layer_frame_prologue)
          CallCompositePrologue(GetRIPGlobals(), span.column, span.row);
        else
          CallCompositePrologue(GetRIPGlobals(), x, y);
        GetCompositeKernel(GetRIPGlobals())(out + span.start, row, int16_t(span.count));
        drew_pixels = true;
        break;
      }
    }
  }
  return drew_pixels;
}

void CompositeOneRow(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                     bool skip_vector_layers, bool keep_transparency, bool opaque_result) {
  if (!p || !out || count <= 0) return;
  std::fill(out, out + count, 0xFFFFFFFFu);
  const bool base_hidden = floater_hidden(p);
  if (!base_hidden) {
    get_layer_row_wet_paint(p, y, x, count, out);
    if (opaque_result) set_row_top_byte(out, 255, count);
  }
  // With the base hidden and transparency kept, the row stays fully
  // transparent and the first pixel layer is drawn onto it like the others.
  const bool pending_base = !keep_transparency && base_hidden;
  LineOptions o;
  o.skip_vector = skip_vector_layers;
  o.transparent_destination = keep_transparency;
  o.render_caches_and_masks = true;
  o.text_flag = !(keep_transparency && base_hidden);
  const bool drew_pixels = DrawLayers(p, o, y, x, count, out);
  shade_composited_row(p, nullptr, y, x, count, out, opaque_result);
  if (pending_base && !drew_pixels) set_row_top_byte(out, 255, count);
}

// The base of the "below" variants: clipped read, wet paint whenever there
// is a record and a wet plane.
void BelowBase(picture* p, bool column, int16_t y, int16_t x, int16_t count, uint32_t* out) {
  TilePicture* tp = p->colour_plane.GetPicture();
  const uint32_t fill = tp ? GetPictureFillValue(tp) : 0xFFFFFFFFu;
  std::fill(out, out + count, fill);
  if (tp) {
    if (column)
      ReadPictureColumnClipped(tp, y, x, count, out);
    else
      ReadPictureRowClipped(tp, y, x, count, out);
  }
}

}  // namespace

void composite_layer_row(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                         bool skip_vector_layers, bool keep_transparency, bool opaque_result) {
  CompositeOneRow(p, y, x, count, out, skip_vector_layers, keep_transparency, opaque_result);
}

bool composite_is_colour_plane(canvas* p) {
  return colour_plane_of(p) != nullptr && !floater_hidden(p) && list_is_empty(&p->children) &&
         p->wet_paint_state == nullptr &&
         !(p->depth_plane.IsValid() && p->impasto_shown != 0 && p->emap != nullptr);
}

void composite_layers_over_row(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out) {
  if (!p || !out || count <= 0) return;
  LineOptions o;
  o.render_caches_and_masks = true;
  o.text_flag = true;
  DrawLayers(p, o, y, x, count, out);
  shade_composited_row(p, nullptr, y, x, count, out, true);
}

void set_row_top_byte(uint32_t* row, uint8_t value, int16_t count) {
  for (int16_t i = 0; i < count; ++i) row[i] = (row[i] & 0xFFFFFFu) | (uint32_t(value) << 24);
}

void composite_row_below_layer(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                               uint32_t* out) {
  if (!p || !out || count <= 0) return;
  BelowBase(p, false, y, x, count, out);
  apply_wet_paint_span(p, y, x, count, out, true);
  LineOptions o;
  o.stop = stop;
  o.layer_frame_prologue = true;
  DrawLayers(p, o, y, x, count, out);
  shade_composited_row(p, stop, y, x, count, out, true);
}

namespace {

void CompositeColumn(picture* p, cruiser* stop, bool below, int16_t y, int16_t x, int16_t count,
                     uint32_t* out, bool skip_vector_layers) {
  if (!p || !out || count <= 0) return;
  if (!alloc_composite_buffers()) return;
  if (below) {
    BelowBase(p, true, y, x, count, out);
  } else {
    std::fill(out, out + count, 0xFFFFFFFFu);
    ReadColour(p, true, y, x, count, out);
  }
  ApplyWetColumn(p, y, x, count, out, true, composite_buffers().layer_row2);
  LineOptions o;
  o.column = true;
  o.stop = stop;
  o.skip_vector = skip_vector_layers;
  DrawLayers(p, o, y, x, count, out);
  shade_composited_column(p, stop, y, x, count, out);
}

}  // namespace

void composite_layer_column(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                            bool skip_vector_layers) {
  CompositeColumn(p, nullptr, false, y, x, count, out, skip_vector_layers);
}

void composite_column_below_layer(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                                  uint32_t* out) {
  CompositeColumn(p, stop, true, y, x, count, out, false);
}

void composite_rect_rows(picture* p, uint32_t* out, int16_t rows, int16_t row_length,
                         const QDRect& rect) {
  if (!p || !out || rows <= 0 || row_length <= 0) return;
  const int16_t width = int16_t(std::min<int32_t>(rect.right - rect.left, row_length));
  if (width <= 0) return;
  LineOptions o;
  o.render_caches_and_masks = true;
  o.layer_frame_prologue = true;
  o.clear_full_composite = true;
  o.shapes_by_renderer = true;
  for (int32_t y = rect.top, i = 0; y < rect.bottom && i < rows; ++y, ++i) {
    uint32_t* row = out + int32_t(i) * row_length;
    std::fill(row, row + width, 0xFFFFFFFFu);
    get_layer_row_wet_paint(p, int16_t(y), rect.left, width, row);
    DrawLayers(p, o, int16_t(y), rect.left, width, row);
    shade_composited_row(p, nullptr, int16_t(y), rect.left, width, row, true);
  }
}

void composite_preview_rect(picture* p, uint32_t* out, int16_t rows, int16_t row_length,
                            const QDRect& rect, const uint32_t* processed, bool whole_layer,
                            picture* target) {
  if (!p || !out || rows <= 0 || row_length <= 0) return;
  const int16_t width = int16_t(std::min<int32_t>(rect.right - rect.left, row_length));
  if (width <= 0) return;
  PreviewPixels pv;
  pv.target = target;
  pv.pixels = processed;
  if (whole_layer && target) {
    pv.left = target->origin_h;
    pv.top = target->origin_v;
    pv.width = pv.stride = target->width;
    pv.height = target->height;
  } else {
    pv.left = rect.left;
    pv.top = rect.top;
    pv.width = width;
    pv.height = std::min<int32_t>(rect.bottom - rect.top, rows);
    pv.stride = row_length;
  }
  LineOptions o;
  o.layer_frame_prologue = true;
  o.no_wet = true;
  o.preview = processed ? &pv : nullptr;
  TilePicture* tp = p->colour_plane.GetPicture();
  const uint32_t fill = tp ? GetPictureFillValue(tp) : 0xFFFFFFFFu;
  for (int32_t y = rect.top, i = 0; y < rect.bottom && i < rows; ++y, ++i) {
    uint32_t* row = out + int32_t(i) * row_length;
    std::fill(row, row + width, fill);
    const int32_t x0 = std::max<int32_t>(rect.left, 0);
    const int32_t x1 = std::min<int32_t>(rect.left + width, p->width);
    const bool inside = y >= 0 && y < p->height && x1 > x0;
    if (inside) {
      uint32_t* part = row + (x0 - rect.left);
      if (tp) ReadPictureRowClipped(tp, int16_t(y), int16_t(x0), int16_t(x1 - x0), part);
      if (target == p && processed)
        for (int32_t cx = x0; cx < x1; ++cx)
          if (pv.holds(cx, y)) part[cx - x0] = *pv.at(cx, y);
    }
    DrawLayers(p, o, int16_t(y), rect.left, width, row);
    if (inside)
      shade_preview_row(p, pv, int16_t(y), int16_t(x0), int16_t(x1 - x0), row + (x0 - rect.left));
  }
}

namespace {

// The picture's own 2 x 2 sample at a 16.16 point of its frame, with wet
// paint (or as the grey of its top bytes).
bool SampleQuad(picture* p, int32_t x, int32_t y, bool base, uint32_t top[2], uint32_t bottom[2],
                uint16_t* fx, uint16_t* fy) {
  const SampleLayer v = sample_layer_of(p);
  if (!fetch_plane_2x2(&v, kPlaneColour, x, y, nullptr, nullptr, top, bottom, fx, fy)) return false;
  if (base && p->full_composite) {
    for (uint32_t* px : {&top[0], &top[1], &bottom[0], &bottom[1]}) *px = (*px >> 24) * 0x010101u;
    return true;
  }
  if (p->wet_paint_state && v.wet) {
    uint32_t wt[2], wb[2];
    uint16_t wx, wy;
    if (fetch_plane_2x2(&v, kPlaneWetPaint, x, y, nullptr, nullptr, wt, wb, &wx, &wy)) {
      const float fringe = float(wet_fringe_amount()) / 65536.0f;
      if (base) {
        Renderer::applyWetPaint(top, wt, 2, fringe);
        Renderer::applyWetPaint(bottom, wb, 2, fringe);
      } else {
        Renderer::applyWetPaintLayer(top, wt, 2, fringe);
        Renderer::applyWetPaintLayer(bottom, wb, 2, fringe);
      }
    }
  }
  return true;
}

void QuadOver(picture* l, int32_t x, int32_t y, uint32_t upper[2], uint32_t lower[2]) {
  const int32_t lx = x - int32_t(l->origin_h) * 65536, ly = y - int32_t(l->origin_v) * 65536;
  uint32_t t[2], b[2];
  uint16_t fx, fy;
  if (!SampleQuad(l, lx, ly, false, t, b, &fx, &fy)) return;
  select_layer_composite_kernel(l, false);
  CallCompositePrologue(GetRIPGlobals(), (lx + 0x8000) >> 16, (ly + 0x8000) >> 16);
  CompositeKernel k = GetCompositeKernel(GetRIPGlobals());
  k(upper, t, 2);
  k(lower, b, 2);
}

}  // namespace

bool composite_sample_quad(picture* p, cruiser* stop, int32_t x, int32_t y, uint32_t upper[2],
                           uint32_t lower[2], uint16_t* fx, uint16_t* fy) {
  if (!p || !SampleQuad(p, x, y, true, upper, lower, fx, fy)) return false;
  if (list_is_empty(&p->children)) return true;
  LayerIterator it;
  layer_iter_init(&it, &p->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l && l != stop; l = layer_iter_next(&it)) {
    if (floater_hidden(l) || l->kind == kFloaterGroup || l->kind == kFloaterText) continue;
    // Only layers whose bounds hold the point: a layer elsewhere would
    // otherwise be sampled at its clamped edge.
    if (!(int64_t(l->bounds.left) * 65536 <= x && x < int64_t(l->bounds.right) * 65536 &&
          int64_t(l->bounds.top) * 65536 <= y && y < int64_t(l->bounds.bottom) * 65536))
      continue;
    if (l->kind == kFloaterShape) {
      // A read never renders: the shape contributes the rasters it has.
      shape* sh = static_cast<shape*>(l);
      if (sh->fill_raster) QuadOver(sh->fill_raster, x, y, upper, lower);
      if (sh->stroke_raster) QuadOver(sh->stroke_raster, x, y, upper, lower);
      continue;
    }
    if (picture* lp = dynamic_cast<picture*>(l)) QuadOver(lp, x, y, upper, lower);
  }
  return true;
}
