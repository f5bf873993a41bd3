#include "rip/DTPlaceRaster.h"

#include <algorithm>
#include <cmath>

#include "foundation/FixedPoint.h"  // truncating_float_to_fixed
#include "rip/CoverageKernels.h"
#include "rip/CoverageSpans.h"
#include "rip/DTArray.h"
#include "rip/FixedGeometry.h"

namespace dt_place_raster_detail {

constexpr int32_t kFull = 0x10000;
constexpr float kFlatness = 0.25f;
// A side of a mapped quad is halved at most this often: a map that answers
// nonsense (not finite) must not split it for ever.
constexpr int kMaxSideSplits = 16;

int32_t OpacityFixed(float opacity) {
  return std::min(dt_float_to_fixed_truncated(opacity), kFull);
}

// The part of the buffer an operation draws into, and the matrix into it.
struct Frame {
  IntRect r{};
  RasterBitmap view;
  DTMatrix matrix{};
  int32_t width() const { return r.right - r.left; }
  int32_t height() const { return r.bottom - r.top; }
};

bool BufferUsable(const RasterBitmap& buffer, int32_t bytes_per_pixel) {
  return buffer.pixels != nullptr && buffer.bytes_per_pixel == bytes_per_pixel;
}

// `bounds` has been through the placement map already. False: nothing to draw.
bool MakeFrame(DTRect bounds, const DTMatrix& matrix, const RasterBitmap& buffer,
               const IntRect& clip, Frame* f) {
  if (float_rect_is_empty(bounds)) return false;
  dt_matrix_apply_rect(matrix, &bounds);
  IntRect r = dt_rect_round_out(bounds);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  int_rect_sect(&r, clip);
  // Never past the buffer, whatever clip the caller gave.
  int_rect_sect(&r, IntRect{0, 0, buffer.width, buffer.height});
  if (r.right <= r.left || r.bottom <= r.top) return false;
  f->r = r;
  pixel_view_subview(buffer, LongPoint{0, 0}, r, &f->view);
  f->matrix = matrix;
  dt_matrix_translate(&f->matrix, DTPoint{-float(r.left), -float(r.top)});
  return true;
}

// One edge in the converter's space. An edge that cannot touch a row is
// left out here, so that the converter's false means it could not take one.
bool AddEdge(CScanConverterBase* c, DTPoint a, DTPoint b, int32_t height) {
  const int32_t y0 = truncating_float_to_fixed(a.y), y1 = truncating_float_to_fixed(b.y);
  const int64_t bottom = int64_t(height) * kFull;
  if (std::max(y0, y1) < 0 || std::min(y0, y1) >= bottom) return true;
  return c->add_edge(truncating_float_to_fixed(a.x), y0, truncating_float_to_fixed(b.x), y1);
}

DTPoint Place(const DTPlacementMap* map, const DTMatrix& m, DTPoint p) {
  return dt_matrix_apply(m, placement_map_point(map, p));
}

bool AddSegment(CScanConverterBase* c, DTBezierFlattener* f, const DTShapePoint& from,
                const DTShapePoint& to, DTPoint mapped_from, DTPoint mapped_to,
                const DTPlacementMap* map, const DTMatrix& m, int32_t height) {
  const auto on_anchor = [&](DTPoint q) { return q == from.anchor || q == to.anchor; };
  if (on_anchor(from.c1) && on_anchor(from.c2)) return AddEdge(c, mapped_from, mapped_to, height);
  const DTPoint c1 = Place(map, m, from.c1), c2 = Place(map, m, from.c2);
  const float top = std::min({mapped_from.y, c1.y, c2.y, mapped_to.y});
  const float bottom = std::max({mapped_from.y, c1.y, c2.y, mapped_to.y});
  if (std::ceil(bottom) < 0.0f || std::floor(top) >= float(height)) return true;
  dt_flatten_cubic(f, mapped_from, c1, c2, mapped_to, kFlatness);
  const DTPoint* points = nullptr;
  const int16_t n = dt_flattener_points(*f, &points);
  for (int16_t i = 1; i < n; ++i)
    if (!AddEdge(c, points[i - 1], points[i], height)) return false;
  return true;
}

bool AddContour(CScanConverterBase* c, DTBezierFlattener* f, const DTShape* shape,
                const DTPlacementMap* map, const DTMatrix& m, int32_t height) {
  const int32_t n = shape->point_count;
  if (n <= 0 || shape->points == nullptr) return true;
  const bool open = (shape->flags & kDTShapeOpen) != 0;
  const int32_t segments = open ? n - 1 : n;
  const DTPoint first = Place(map, m, shape->points[0].anchor);
  DTPoint from = first;
  for (int32_t i = 0; i < segments; ++i) {
    const DTPoint to = Place(map, m, shape->points[i + 1].anchor);
    if (!AddSegment(c, f, shape->points[i], shape->points[i + 1], from, to, map, m, height))
      return false;
    from = to;
  }
  // An open contour fills as if a straight side closed it.
  if (open && !AddEdge(c, from, first, height)) return false;
  return true;
}

bool AddTree(CScanConverterBase* c, DTBezierFlattener* f, const DTShape* shape,
             const DTPlacementMap* map, const DTMatrix& m, int32_t height) {
  if (!AddContour(c, f, shape, map, m, height)) return false;
  for (const DTShape* child : shape->children)
    if (child != nullptr && !AddTree(c, f, child, map, m, height)) return false;
  return true;
}

// --- Span records ------------------------------------------------------------------

// A colour through the coverage with a kernel; also what the quads draw.
struct ColourSpan {
  const RasterBitmap* view;
  LongPoint origin;  // the view's (0, 0) in the buffer
  int32_t opacity;   // 16.16
  int16_t kernel;
  uint32_t colour;
};

uint32_t* SpanPixels(const RasterBitmap& view, int32_t row, int32_t x) {
  return pixel_view_row<uint32_t>(view, row) + x;
}

void ColourSpanProc(void* context, int32_t row, int32_t x, int32_t count, const int32_t* coverage) {
  const auto* s = static_cast<const ColourSpan*>(context);
  composite_colour_coverage(s->kernel, s->opacity, SpanPixels(*s->view, row, x), s->colour,
                            coverage, count, s->origin.x + x, s->origin.y + row);
}

void MaskSpanProc(void* context, int32_t row, int32_t x, int32_t count, const int32_t* coverage) {
  const auto* s = static_cast<const ColourSpan*>(context);
  uint32_t* p = SpanPixels(*s->view, row, x);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = std::clamp(coverage[i], 0, kFull);
    const uint32_t transparency = 255u - uint32_t((c * 255 + 0x8000) >> 16);
    p[i] = (p[i] & 0x00FFFFFFu) | (transparency << 24);
  }
}

void InvertedMaskSpanProc(void* context, int32_t row, int32_t x, int32_t count,
                          const int32_t* coverage) {
  const auto* s = static_cast<const ColourSpan*>(context);
  uint32_t* p = SpanPixels(*s->view, row, x);
  for (int32_t i = 0; i < count; ++i) p[i] ^= 0xFF000000u;
  ColourSpanProc(context, row, x, count, coverage);
  for (int32_t i = 0; i < count; ++i) p[i] ^= 0xFF000000u;
}

struct PreparedSpan {
  const RasterBitmap* view;
  LongPoint origin;
  int32_t opacity;
  int16_t kernel;
  uint32_t colour;
  const RasterBitmap* second_view;  // 8-bit, or null
  IntRect second_rect;              // buffer pixels, cut to the view's size
  uint32_t second_colour;
  int32_t second_opacity;
  int16_t second_kernel;
  uint32_t* row;  // the view's width
};

void PreparedSpanProc(void* context, int32_t row, int32_t x, int32_t count,
                      const int32_t* coverage) {
  const auto* s = static_cast<const PreparedSpan*>(context);
  const int32_t bx = s->origin.x + x, by = s->origin.y + row;
  std::fill(s->row, s->row + count, s->colour);
  composite_colour_uniform(s->second_kernel, s->second_opacity, s->row, s->second_colour, count, bx,
                           by);
  if (s->second_view != nullptr && by >= s->second_rect.top && by < s->second_rect.bottom) {
    const int32_t a = std::max(bx, s->second_rect.left);
    const int32_t b = std::min(bx + count, s->second_rect.right);
    if (a < b) {
      const uint8_t* bytes = pixel_view_row<uint8_t>(*s->second_view, by - s->second_rect.top) +
                             (a - s->second_rect.left);
      composite_colour_byte_coverage(s->row + (a - bx), s->colour, bytes, b - a, kFull, 0, a, by);
    }
  }
  composite_colours_coverage(s->kernel, s->opacity, SpanPixels(*s->view, row, x), s->row, coverage,
                             count, bx, by);
}

struct CoverageSpan {
  const RasterBitmap* view;  // 8-bit
  int32_t opacity;
};

void CoverageSpanProc(void* context, int32_t row, int32_t x, int32_t count,
                      const int32_t* coverage) {
  const auto* s = static_cast<const CoverageSpan*>(context);
  unite_coverage_row(s->opacity, pixel_view_row<uint8_t>(*s->view, row) + x, coverage, count);
}

// --- The common frame ---------------------------------------------------------------

uint8_t ShapeRule(const DTShape* shape, bool force_non_zero) {
  if (force_non_zero) return kScanFillNonZero;
  return (shape->flags & kDTShapeEvenOdd) != 0 ? kScanFillEvenOdd : kScanFillNonZero;
}

// Begins the converter for the frame and adds the tree's edges.
bool BeginShape(CScanConverterBase* c, const DTShape* shape, uint8_t rule,
                const DTPlacementMap* map, const Frame& f) {
  if (!scan_converter_begin(c, rule, f.width(), f.height())) return false;
  DTBezierFlattener* flattener = shared_dt_flattener();
  if (flattener == nullptr) return false;
  return add_placed_edges(c, flattener, shape, map, f.matrix, IntRect{0, 0, f.width(), f.height()});
}

DTRect MappedShapeBounds(const DTShape* shape, const DTPlacementMap* map) {
  DTRect bounds = shape->bounds;
  placement_map_rect(map, &bounds);
  return bounds;
}

// Adds a quad side, bent through the map.
bool AddMappedEdge(CScanConverterBase* c, DTPoint a, DTPoint b, DTPoint ma, DTPoint mb,
                   const DTPlacementMap* map, const DTMatrix& m, int32_t height, int depth) {
  const DTPoint mid = (a + b) * 0.5f;
  const DTPoint mapped_mid = Place(map, m, mid);
  const DTPoint chord_mid = (ma + mb) * 0.5f;
  // A middle the map cannot place says nothing of the bend: the chord it is.
  const bool placed = std::isfinite(mapped_mid.x) && std::isfinite(mapped_mid.y);
  if (!placed || depth >= kMaxSideSplits || dt_length(mapped_mid - chord_mid) < 0.25f)
    return AddEdge(c, ma, mb, height);
  return AddMappedEdge(c, a, mid, ma, mapped_mid, map, m, height, depth + 1) &&
         AddMappedEdge(c, mid, b, mapped_mid, mb, map, m, height, depth + 1);
}

// The quad's frame from bounds already through the map; `mapped` bends the
// sides through it.
bool RenderQuad(CScanConverterBase* c, const DTRect& bounds, const DTPoint corners[4],
                uint32_t colour, float opacity, int16_t kernel, const DTPlacementMap* map,
                bool mapped, const DTMatrix& matrix, const RasterBitmap& buffer,
                const IntRect& clip) {
  if (!BufferUsable(buffer, 4)) return false;
  const int32_t o = OpacityFixed(opacity);
  Frame f;
  if (o <= 0 || !MakeFrame(bounds, matrix, buffer, clip, &f)) return true;
  if (!scan_converter_begin(c, kScanFillNonZero, f.width(), f.height())) return false;
  for (int i = 0; i < 4; ++i) {
    const DTPoint a = corners[i], b = corners[(i + 1) % 4];
    const bool added =
        mapped ? AddMappedEdge(c, a, b, Place(map, f.matrix, a), Place(map, f.matrix, b), map,
                               f.matrix, f.height(), 0)
               : AddEdge(c, dt_matrix_apply(f.matrix, a), dt_matrix_apply(f.matrix, b), f.height());
    if (!added) return false;
  }
  ColourSpan span{&f.view, {f.r.left, f.r.top}, o, kernel, colour};
  scan_converter_render(c, &span, &ColourSpanProc);
  return true;
}

}  // namespace dt_place_raster_detail

bool add_placed_edges(CScanConverterBase* converter, DTBezierFlattener* flattener,
                      const DTShape* shape, const DTPlacementMap* map, const DTMatrix& matrix,
                      const IntRect& view) {
  if (converter == nullptr || flattener == nullptr || shape == nullptr) return false;
  return dt_place_raster_detail::AddTree(converter, flattener, shape, map, matrix,
                                         view.bottom - view.top);
}

bool render_placed_shape(CScanConverterBase* converter, const DTShape* shape, int16_t method,
                         const DTPlacementMap* map, const DTMatrix& matrix,
                         const RasterBitmap& buffer, const IntRect& clip, bool to_mask,
                         bool inverted) {
  using namespace dt_place_raster_detail;
  if (converter == nullptr || shape == nullptr || !BufferUsable(buffer, 4)) return false;
  const int32_t o = OpacityFixed(shape->fill_opacity);
  Frame f;
  if (o <= 0 || !MakeFrame(MappedShapeBounds(shape, map), matrix, buffer, clip, &f)) return true;
  if (!BeginShape(converter, shape, ShapeRule(shape, false), map, f)) return false;
  ColourSpan span{
      &f.view, {f.r.left, f.r.top}, o, text_composite_kernel(method), shape->fill_colour};
  const ScanSpanProc proc = !to_mask   ? &ColourSpanProc
                            : inverted ? &InvertedMaskSpanProc
                                       : &MaskSpanProc;
  scan_converter_render(converter, &span, proc);
  return true;
}

bool render_placed_shape_prepared(CScanConverterBase* converter, const DTShape* shape, bool stroke,
                                  int16_t kernel, const DTPlacementMap* map, const DTMatrix& matrix,
                                  const RasterBitmap& buffer, const IntRect& clip,
                                  const RasterBitmap* second_view, const IntRect& second_rect,
                                  uint32_t second_colour, float second_opacity,
                                  int16_t second_kernel) {
  using namespace dt_place_raster_detail;
  if (converter == nullptr || shape == nullptr || !BufferUsable(buffer, 4)) return false;
  // A second view without bytes lays nothing; one of another depth is an error.
  if (second_view != nullptr && second_view->pixels == nullptr) second_view = nullptr;
  if (second_view != nullptr && second_view->bytes_per_pixel != 1) return false;
  const int32_t o = OpacityFixed(stroke ? shape->stroke_opacity : shape->fill_opacity);
  Frame f;
  if (o <= 0 || !MakeFrame(MappedShapeBounds(shape, map), matrix, buffer, clip, &f)) return true;
  if (!BeginShape(converter, shape, ShapeRule(shape, stroke), map, f)) return false;
  auto* row = static_cast<uint32_t*>(dt_alloc(size_t(f.width()) * 4));
  if (row == nullptr) return false;
  PreparedSpan span{&f.view,
                    {f.r.left, f.r.top},
                    o,
                    kernel,
                    stroke ? shape->stroke_colour : shape->fill_colour,
                    second_view,
                    second_rect,
                    second_colour,
                    OpacityFixed(second_opacity),
                    second_kernel,
                    row};
  if (second_view != nullptr) {
    // The view's bytes end where the view does, whatever its rectangle says.
    span.second_rect.right =
        std::min<int64_t>(second_rect.right, int64_t(second_rect.left) + second_view->width);
    span.second_rect.bottom =
        std::min<int64_t>(second_rect.bottom, int64_t(second_rect.top) + second_view->height);
  }
  scan_converter_render(converter, &span, &PreparedSpanProc);
  dt_free(row);
  return true;
}

bool render_placed_coverage(CScanConverterBase* converter, const DTShape* shape,
                            const DTPlacementMap* map, const DTMatrix& matrix,
                            const RasterBitmap& bitmap, const IntRect& clip) {
  using namespace dt_place_raster_detail;
  if (converter == nullptr || shape == nullptr || !BufferUsable(bitmap, 1)) return false;
  Frame f;
  if (!MakeFrame(MappedShapeBounds(shape, map), matrix, bitmap, clip, &f)) return true;
  const bool stroked = (shape->flags & kDTShapeStroked) != 0;
  if (!BeginShape(converter, shape, ShapeRule(shape, stroked), map, f)) return false;
  CoverageSpan span{&f.view, kFull};
  scan_converter_render(converter, &span, &CoverageSpanProc);
  return true;
}

bool render_quad(CScanConverterBase* converter, const DTRect& bounds, const DTPoint corners[4],
                 uint32_t colour, float opacity, int16_t kernel, const DTMatrix& matrix,
                 const RasterBitmap& buffer, const IntRect& clip) {
  if (converter == nullptr || corners == nullptr) return false;
  return dt_place_raster_detail::RenderQuad(converter, bounds, corners, colour, opacity, kernel,
                                            nullptr, false, matrix, buffer, clip);
}

bool render_quad_mapped(CScanConverterBase* converter, const DTRect& bounds,
                        const DTPoint corners[4], uint32_t colour, float opacity, int16_t kernel,
                        const DTPlacementMap* map, const DTMatrix& matrix,
                        const RasterBitmap& buffer, const IntRect& clip) {
  if (converter == nullptr || corners == nullptr) return false;
  DTRect mapped = bounds;
  placement_map_rect(map, &mapped);
  return dt_place_raster_detail::RenderQuad(converter, mapped, corners, colour, opacity, kernel,
                                            map, true, matrix, buffer, clip);
}

bool render_rect_frame_mapped(CScanConverterBase* converter, const DTRect& rect,
                              const DTPlacementMap* map, float border_x, float border_y,
                              uint32_t colour, float opacity, int16_t kernel,
                              const DTMatrix& matrix, const RasterBitmap& buffer,
                              const IntRect& clip) {
  if (converter == nullptr) return false;
  const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // A border wider than half the frame fills it once, not twice over.
  const float bx = std::clamp(border_x, 0.0f, std::max(0.0f, (r - l) / 2));
  const float by = std::clamp(border_y, 0.0f, std::max(0.0f, (b - t) / 2));
  const DTRect strips[4] = {
      {l, t, l + bx, b},            // left
      {r - bx, t, r, b},            // right
      {l + bx, t, r - bx, t + by},  // top
      {l + bx, b - by, r - bx, b},  // bottom
  };
  for (const DTRect& s : strips) {
    if (!(s.right > s.left && s.bottom > s.top)) continue;
    DTPoint corners[4];
    dt_rect_corners(s, corners);
    DTRect bounds;
    empty_float_rect(&bounds);
    for (DTPoint& p : corners) {
      p = placement_map_point(map, p);
      float_rect_add_point(&bounds, p);
    }
    if (!render_quad(converter, bounds, corners, colour, opacity, kernel, matrix, buffer, clip))
      return false;
  }
  return true;
}
