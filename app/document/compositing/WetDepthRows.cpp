#include "app/document/compositing/WetDepthRows.h"

#include <algorithm>
#include <utility>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/WetMediaSeams.h"
#include "rip/ImpastoLight.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"

namespace {

constexpr int32_t kDefaultWetFringe = 0x10000;

struct WetDepthState {
  int32_t wet_fringe = kDefaultWetFringe;
  ImpastoLineCache cache;
};

WetDepthState& wet_depth_state() {
  static WetDepthState s;
  return s;
}

CompositeBuffers* Buffers() {
  if (!alloc_composite_buffers()) return nullptr;
  return &composite_buffers();
}

inline bool IsCanvas(const picture* p) {
  return dynamic_cast<const canvas*>(p) != nullptr;
}

inline int16_t DepthMethod(const picture* p) {
  const layer* l = dynamic_cast<const layer*>(p);
  return l ? l->depth_method : 0;
}

inline float Fringe() {
  return float(wet_depth_state().wet_fringe) / 65536.0f;
}

WetPaintRecord* WetRecord(const picture* p) {
  return p->wet_paint_state;
}

bool IsDry(const WetPaintRecord* r) {
  return wet_paint_is_dry(r) != 0;
}

// A line of a plane into buf: a row (y, x) or a column (x, y) of n words.
// A part the tile store cannot supply reads as `missing` rather than as
// whatever the buffer held.
void ReadLine(TilePicture* p, bool column, int32_t y, int32_t x, int32_t n, uint32_t* buf,
              bool clipped, uint32_t missing) {
  if (n <= 0) return;
  auto read = [&] {
    if (column)
      return clipped ? ReadPictureColumnClipped(p, int16_t(y), int16_t(x), int16_t(n), buf)
                     : ReadPictureColumn(p, int16_t(y), int16_t(x), int16_t(n), buf);
    return clipped ? ReadPictureRowClipped(p, int16_t(y), int16_t(x), int16_t(n), buf)
                   : GetPictureRow(p, int16_t(y), int16_t(x), int16_t(n), buf);
  };
  if (!p || !read()) {
    std::fill(buf, buf + n, missing);
    if (p) read();
  }
}

// Whether picture P shades by impasto: a canvas with a depth plane, impasto
// shown and a lighting map.
Renderer::CEmap* ShadingMap(const picture* p) {
  const canvas* c = dynamic_cast<const canvas*>(p);
  if (!c || !c->depth_plane.IsValid() || !c->impasto_shown || !c->emap) return nullptr;
  return document_wet_media_services().lighting_map ? document_wet_media_services().lighting_map(c)
                                                    : nullptr;
}

// Shape and text layers drawn into a combined depth line.
void DrawVectorIntoDepth(cruiser* l, int16_t y, int16_t x, int16_t n, bool column, uint32_t* out) {
  const QDRect line = column ? QDRect{y, x, int16_t(y + n), int16_t(x + 1)}
                             : QDRect{y, x, int16_t(y + 1), int16_t(x + n)};
  QDRect src{std::max(line.top, l->bounds.top), std::max(line.left, l->bounds.left),
             std::min(line.bottom, l->bounds.bottom), std::min(line.right, l->bounds.right)};
  if (src.bottom <= src.top || src.right <= src.left) return;
  const QDRect dst{int16_t(src.top - y), int16_t(src.left - x), int16_t(src.bottom - y),
                   int16_t(src.right - x)};
  const int16_t rows = column ? n : 1, row_length = column ? 1 : n;
  if (l->kind == kFloaterShape) {
    shape* sh = static_cast<shape*>(l);
    if (l->flags & kFloaterShapeFilled)
      shape_kind().render_to_buffer(sh, src, 1, out, rows, row_length, dst, false, false, true);
    if (l->flags & kFloaterShapeStroked)
      shape_kind().render_to_buffer(sh, src, 1, out, rows, row_length, dst, true, false, true);
  } else if (l->kind == kFloaterText) {
    TextTransform t;
    t.tx = float(-x);
    t.ty = float(-y);
    text_kind().render(static_cast<text_cruiser*>(l), t, out, rows, row_length, dst, false);
  }
}

// The combined depth line: a row (y, x .. x+n-1) or a column (x, y ..).
void CompositeDepthLine(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t n, bool column,
                        bool own_depth_always, uint32_t* out,
                        const PreviewPixels* preview = nullptr) {
  CompositeBuffers* b = Buffers();
  if (!b || n <= 0) return;
  std::fill(out, out + n, Renderer::kNeutralDepth);
  if ((own_depth_always || !floater_hidden(p)) && p->depth_plane.IsValid()) {
    ReadLine(p->depth_plane.GetPicture(), column, y, x, n, b->layer_row, false,
             Renderer::kNeutralHeight);
    Renderer::depth_composite_add(out, b->layer_row, nullptr, 0, n);
  }
  if (list_is_empty(&p->children)) return;
  LayerIterator it;
  layer_iter_init(&it, &p->children, false, true);
  for (cruiser* l = layer_iter_next(&it); l && l != stop; l = layer_iter_next(&it)) {
    if (floater_hidden(l)) continue;
    picture* lp = dynamic_cast<picture*>(l);
    const bool combines =
        lp && (l->kind == kFloaterPixel || l->kind == kFloaterPlugin) && lp->depth_plane.IsValid();
    if (combines) {
      ReadLine(lp->depth_plane.GetPicture(), column, y - l->origin_v, x - l->origin_h, n,
               b->layer_row, true, Renderer::kNeutralHeight);
      ReadLine(lp->colour_plane.GetPicture(), column, y - l->origin_v, x - l->origin_h, n,
               b->layer_row2, true, 0xFFFFFFFFu);
      Renderer::depth_combine_setup(DepthMethod(lp));
      Renderer::call_depth_combine_proc(out, b->layer_row, b->layer_row2,
                                        Renderer::kDepthCombineParameter, n);
    }
    LayerSpan span;
    if (!clip_layer_span(l, y, x, n, column, &span)) continue;
    if (l->kind == kFloaterGroup) continue;
    if (l->kind == kFloaterShape || l->kind == kFloaterText) {
      DrawVectorIntoDepth(l, y, x, n, column, out);
      continue;
    }
    if (!lp) continue;
    // The visibility of the depth beneath: raised by a layer with depth to
    // its opacity, lowered by a layer without to its transparency.
    uint32_t* row = b->layer_row;
    ReadLine(lp->colour_plane.GetPicture(), column, span.row, span.column, span.count, row, false,
             0xFFFFFFFFu);
    if (preview && lp == preview->target && !column) {
      // The preview's target: top bytes from the processed pixels.
      for (int32_t i = 0; i < span.count; ++i) {
        const int32_t cx = x + span.start + i;
        if (preview->holds(cx, y))
          row[i] = (row[i] & 0xFFFFFFu) | (*preview->at(cx, y) & 0xFF000000u);
      }
    }
    const bool raises = combines && DepthMethod(lp) != 0;
    Renderer::impasto_visibility(out + span.start, row, span.count, raises);
  }
}

// Builds the previous and current lines per the cache, returns cur and prev.
template <class Build>
bool PrepareLines(int16_t line, int16_t first, int16_t n, Build build, uint32_t** cur,
                  uint32_t** prev, int16_t* start) {
  CompositeBuffers* b = Buffers();
  if (!b) return false;
  ImpastoLineCache& c = wet_depth_state().cache;
  const int16_t s = int16_t(std::max(first - 1, 0));
  const int16_t m = first > 0 ? int16_t(n + 1) : n;
  if (line > 0 && !(c.line == line - 1 && c.start == s && n <= c.count))
    build(int16_t(line - 1), s, m, b->depth_prev_line);
  build(line, s, m, b->depth_line);
  *cur = first > 0 ? b->depth_line + 1 : b->depth_line;
  *prev = first > 0 ? b->depth_prev_line + 1 : b->depth_prev_line;
  if (line == 0) *prev = *cur;
  *start = s;
  return true;
}

void FinishLine(int16_t line, int16_t s, int16_t n) {
  wet_depth_state().cache = ImpastoLineCache{line, s, n};
  CompositeBuffers& b = composite_buffers();
  std::swap(b.depth_line, b.depth_prev_line);
}

}  // namespace

bool clip_layer_span(const cruiser* l, int16_t y, int16_t x, int16_t count, bool column,
                     LayerSpan* span) {
  // Along the line: position a, layer lower/upper bound lo/hi, origin o.
  // Across: position c, bounds clo/chi, origin co.
  const int32_t a = column ? y : x, c = column ? x : y;
  const int32_t lo = column ? l->bounds.top : l->bounds.left;
  const int32_t hi = column ? l->bounds.bottom : l->bounds.right;
  const int32_t o = column ? l->origin_v : l->origin_h;
  const int32_t clo = column ? l->bounds.left : l->bounds.top;
  const int32_t chi = column ? l->bounds.right : l->bounds.bottom;
  const int32_t co = column ? l->origin_h : l->origin_v;
  if (!(clo <= c && c < chi)) return false;
  int32_t start = 0, n = count, la = a - o;
  if (lo > a) {
    start = lo - a;
    n -= start;
    la = lo - o;
  }
  if (la < 0) {
    start += -la;
    n -= -la;
    la = 0;
  }
  if (hi < a + count) n -= a + count - hi;
  if (n < 1) return false;
  span->start = start;
  span->count = n;
  if (column) {
    span->row = la;
    span->column = c - co;
  } else {
    span->column = la;
    span->row = c - co;
  }
  return true;
}

int32_t wet_fringe_amount() {
  return wet_depth_state().wet_fringe;
}
void set_wet_fringe_amount(int32_t amount) {
  wet_depth_state().wet_fringe = amount;
}

void apply_wet_paint_span(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* pixels,
                          bool canvas_form) {
  if (!p || count <= 0 || !p->wet_paint_plane.IsValid() || !WetRecord(p)) return;
  CompositeBuffers* b = Buffers();
  if (!b) return;
  ReadLine(p->wet_paint_plane.GetPicture(), false, y, x, count, b->depth_line, false,
           Renderer::kNoWetPaint);
  if (canvas_form)
    Renderer::applyWetPaint(pixels, b->depth_line, count, Fringe());
  else
    Renderer::applyWetPaintLayer(pixels, b->depth_line, count, Fringe());
}

namespace {

void RowWet(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out, bool canvas_form) {
  if (!p || count <= 0) return;
  ReadLine(p->colour_plane.GetPicture(), false, y, x, count, out, false, 0xFFFFFFFFu);
  WetPaintRecord* r = WetRecord(p);
  if (r && !IsDry(r)) apply_wet_paint_span(p, y, x, count, out, canvas_form);
}

}  // namespace

void get_layer_row_wet(picture* layer, int16_t y, int16_t x, int16_t count, uint32_t* out) {
  RowWet(layer, y, x, count, out, layer && IsCanvas(layer));
}

void get_layer_row_wet_paint(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out) {
  RowWet(p, y, x, count, out, true);
}

void composite_depth_row(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                         uint32_t* out) {
  if (p) CompositeDepthLine(p, stop, y, x, count, false, false, out);
}

void composite_depth_column(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                            uint32_t* out) {
  if (p) CompositeDepthLine(p, stop, y, x, count, true, true, out);
}

void composite_depth_row_preview(picture* p, const PreviewPixels& preview, int16_t y, int16_t x,
                                 int16_t count, uint32_t* out) {
  if (p) CompositeDepthLine(p, nullptr, y, x, count, false, true, out, &preview);
}

void shade_preview_row(picture* p, const PreviewPixels& preview, int16_t y, int16_t x,
                       int16_t count, uint32_t* out) {
  Renderer::CEmap* map = ShadingMap(p);
  if (!map || count <= 0) return;
  uint32_t *cur, *prev;
  int16_t s;
  auto build = [&](int16_t line, int16_t first, int16_t m, uint32_t* into) {
    composite_depth_row_preview(p, preview, line, first, m, into);
  };
  if (!PrepareLines(y, x, count, build, &cur, &prev, &s)) return;
  Renderer::apply_impasto(map, out, cur, prev, count);
  FinishLine(y, s, count);
}

void layer_depth_row(picture* l, int16_t y, int16_t x, int16_t count, uint32_t* out) {
  CompositeBuffers* b = Buffers();
  if (!l || !b || count <= 0) return;
  std::fill(out, out + count, Renderer::kNeutralDepth);
  if (!l->depth_plane.IsValid()) return;
  if (IsCanvas(l)) {
    ReadLine(l->depth_plane.GetPicture(), false, y, x, count, b->layer_row, false,
             Renderer::kNeutralHeight);
    Renderer::depth_composite_add(out, b->layer_row, nullptr, 0, count);
  } else {
    ReadLine(l->depth_plane.GetPicture(), false, y, x, count, b->layer_row, true,
             Renderer::kNeutralHeight);
    ReadLine(l->colour_plane.GetPicture(), false, y, x, count, b->layer_row2, true, 0xFFFFFFFFu);
    Renderer::depth_combine_setup(DepthMethod(l));
    Renderer::call_depth_combine_proc(out, b->layer_row, b->layer_row2,
                                      Renderer::kDepthCombineParameter, count);
  }
}

void shade_composited_row(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                          uint32_t* out, bool opaque) {
  Renderer::CEmap* map = ShadingMap(p);
  if (!map || count <= 0) return;
  uint32_t *cur, *prev;
  int16_t s;
  auto build = [&](int16_t line, int16_t first, int16_t m, uint32_t* into) {
    composite_depth_row(p, stop, line, first, m, into);
  };
  if (!PrepareLines(y, x, count, build, &cur, &prev, &s)) return;
  if (opaque)
    Renderer::apply_impasto(map, out, cur, prev, count);
  else
    Renderer::apply_impasto_alpha(map, out, cur, prev, count, true);
  FinishLine(y, s, count);
}

void shade_composited_column(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                             uint32_t* out) {
  Renderer::CEmap* map = ShadingMap(p);
  CompositeBuffers* b = Buffers();
  if (!map || !b || count <= 0) return;
  // Lines are columns: the previous line is column x - 1.
  uint32_t *cur, *prev;
  int16_t s;
  auto build = [&](int16_t line, int16_t first, int16_t m, uint32_t* into) {
    composite_depth_column(p, stop, first, line, m, into);
  };
  if (!PrepareLines(x, y, count, build, &cur, &prev, &s)) return;
  const uint32_t* built = b->depth_line;
  uint32_t* normals = b->layer_row;
  for (int16_t i = 0; i < count; ++i) {
    const uint32_t* before = (cur + i == built) ? built : cur + i - 1;
    map->compute_normals(cur + i, before, normals + i, prev[i], 1);
  }
  for (int16_t i = 0; i < count; ++i) map->render_shaded(out + i, normals + i, normals + i, 1);
  for (int16_t i = 0; i < count; ++i) {
    const uint32_t v = cur[i] >> 24;
    if (v == 0) continue;
    out[i] = v == 255 ? normals[i] : lerp_rgb(out[i], normals[i], uint16_t(v * 257));
  }
  FinishLine(x, s, count);
}

void get_layer_row_impasto(picture* p, picture* l, int16_t y, int16_t x, int16_t count,
                           uint32_t* out) {
  get_layer_row_wet(l, y, x, count, out);
  if (!p || !l || count <= 0 || !l->depth_plane.IsValid()) return;
  Renderer::CEmap* map = ShadingMap(p);
  if (!map || !(l == p || DepthMethod(l) != 0)) return;
  uint32_t *cur, *prev;
  int16_t s;
  auto build = [&](int16_t line, int16_t first, int16_t m, uint32_t* into) {
    layer_depth_row(l, line, first, m, into);
  };
  if (!PrepareLines(y, x, count, build, &cur, &prev, &s)) return;
  Renderer::apply_impasto_alpha(map, out, cur, prev, count, IsCanvas(l));
  FinishLine(y, s, count);
}

int32_t reset_impasto_line_cache() {
  wet_depth_state().cache = ImpastoLineCache{};
  return -1;
}

ImpastoLineCache impasto_line_cache() {
  return wet_depth_state().cache;
}

void reset_wet_depth_rows_for_tests() {
  wet_depth_state() = WetDepthState{};
}
