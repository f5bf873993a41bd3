#include "rip/CoverageSpans.h"

#include <algorithm>
#include <cmath>

#include "foundation/FixedPoint.h"  // truncating_float_to_fixed
#include "rip/CompositeMethods.h"
#include "rip/FixedGeometry.h"

namespace {

constexpr int32_t kFullCoverage = 0x10000;
// Colour rows are blended in pieces of this many pixels from a stack row.
constexpr int32_t kPiece = 256;

}  // namespace

void unite_coverage_row(int32_t opacity, uint8_t* bytes, const int32_t* coverage, int32_t count) {
  if (opacity == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = coverage[i];
    if (opacity != kFullCoverage) v = int32_t((int64_t(opacity >> 1) * (v >> 1)) >> 14);
    const int32_t b = bytes[i];
    if (v <= 0) continue;
    if (v >= kFullCoverage) {
      bytes[i] = 255;
      continue;
    }
    const int32_t united = opacity == kFullCoverage ? b + ((v * (255 - b) + 0x8000) >> 16)
                                                    : b + (((v >> 1) * (255 - b) + 0x4000) >> 15);
    bytes[i] = uint8_t(std::min(united, 255));
  }
}

void blend_colour_coverage_row(int16_t method, int32_t opacity, uint32_t* pixels, uint32_t colour,
                               const int32_t* coverage, int32_t count, int32_t x, int32_t y) {
  if (opacity <= 0 || count <= 0) return;
  const uint16_t o = opacity >= kFullCoverage ? kFullOpacity : uint16_t(opacity);
  // The coverage kernels take the source's top byte as its coverage.
  const CompositeSelection sel =
      ChooseCompositeKernelEx(o, false, method, true, true, false, false, false);
  if (!sel.method_defined || sel.args_kernel == nullptr) return;
  uint32_t source[kPiece];
  for (int32_t done = 0; done < count; done += kPiece) {
    const int32_t n = std::min(kPiece, count - done);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t v = std::clamp(coverage[done + i], 0, kFullCoverage);
      const uint32_t byte = uint32_t((v * 255 + 0x8000) >> 16);
      source[i] = (colour & 0x00FFFFFFu) | (byte << 24);
    }
    CompositeArgs args;
    args.opacity = sel.opacity;
    if (sel.prologue != nullptr) {
      args.dissolve_counter = uint32_t(x + done);
      args.dissolve_seed = int16_t(y);
    }
    sel.args_kernel(pixels + done, source, int16_t(n), args);
  }
}

void coverage_span_writer(void* context, int32_t row, int32_t x, int32_t count,
                          const int32_t* coverage) {
  const auto* c = static_cast<const CoverageSpanContext*>(context);
  uint8_t* bytes = pixel_view_row<uint8_t>(*c->destination, c->origin.y + row) + c->origin.x + x;
  unite_coverage_row(c->opacity, bytes, coverage, count);
}

void colour_span_writer(void* context, int32_t row, int32_t x, int32_t count,
                        const int32_t* coverage) {
  const auto* c = static_cast<const ColourSpanContext*>(context);
  const int32_t y = c->origin.y + row;
  uint32_t* pixels = pixel_view_row<uint32_t>(*c->destination, y) + c->origin.x + x;
  blend_colour_coverage_row(c->method, c->opacity, pixels, c->colour, coverage, count,
                            c->origin.x + x, y);
}

void init_gray_bitmap(RasterBitmap* view, int32_t height, int32_t width, void* bytes) {
  init_pixmap(view, bytes, width, width, height, 8, 1, true, 0);
}

LongPoint set_long_point_b(LongPoint* p, int32_t x, int32_t y) {
  set_long_point(p, x, y);
  return *p;
}

IntRect control_polygon_bounds(LongPoint start, const LongPoint controls[2], LongPoint end) {
  IntRect r{start.x, start.y, start.x, start.y};
  for (const LongPoint& p : {controls[0], controls[1], end}) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

int32_t add_ellipse_edges(CScanConverterBase* converter, const FloatRect& box) {
  const float cx = (box.left + box.right) / 2;
  const float cy = (box.top + box.bottom) / 2;
  const float rx = (box.right - box.left) / 2;
  const float ry = (box.bottom - box.top) / 2;
  const float r = std::max(rx, ry);
  constexpr float kTwoPi = 6.28318530717958647692f;
  // A radius of no size (or a non-finite one) takes the fewest sides.
  int32_t n = 8;
  if (r > 0 && std::isfinite(r)) {
    const double sides = std::trunc(kTwoPi / std::sqrt(2 * 0.25 / double(r)));
    n = int32_t(std::clamp(sides, 8.0, 300.0));
  }
  const float step = kTwoPi / float(n);
  float theta = 0;
  float px = cx + rx, py = cy;
  for (int32_t i = 1; i < n; ++i) {
    theta += step;
    const float qx = cx + rx * std::cos(theta), qy = cy + ry * std::sin(theta);
    converter->add_edge_float(px, py, qx, qy);
    px = qx;
    py = qy;
  }
  converter->add_edge_float(px, py, cx + rx, cy);
  return n;
}

bool fill_ellipse(CScanConverterBase* converter, const IntRect& rect, uint32_t colour,
                  int32_t opacity, int16_t method, const FixedMatrix& transform,
                  const RasterBitmap& destination, const IntRect& clip) {
  IntRect mapped = rect;
  fixed_matrix_map_bounds(transform, &mapped);
  IntRect target;
  fixed_rect_to_pixel_rect(mapped, &target);
  if (target.right <= target.left || target.bottom <= target.top) return true;
  int_rect_sect(&target, clip);
  // Never past the destination, whatever clip the caller gave.
  int_rect_sect(&target, IntRect{0, 0, destination.width, destination.height});
  if (target.right <= target.left || target.bottom <= target.top) return true;
  if (!converter->begin(kScanFillNonZero, target.right - target.left, target.bottom - target.top))
    return false;
  // The polygon is laid in the converter's space, whose origin is the
  // target's top-left pixel: shifting by the clip's corner instead would
  // misplace an ellipse that lies inside the clip.
  const float ox = float(target.left), oy = float(target.top);
  constexpr float kPixel = 1.0f / 65536.0f;
  const FloatRect box{mapped.left * kPixel - ox, mapped.top * kPixel - oy,
                      mapped.right * kPixel - ox, mapped.bottom * kPixel - oy};
  add_ellipse_edges(converter, box);
  ColourSpanContext ctx{&destination, {target.left, target.top}, colour, opacity, method};
  converter->render(&ctx, &colour_span_writer);
  return true;
}

namespace coverage_spans_detail {

bool SamePoint(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}

LongPoint Map(const FixedMatrix& m, LongPoint p) {
  LongPoint out;
  fixed_matrix_apply_point(m, p, &out);
  return out;
}

void FeedOne(CScanConverterBase* converter, CBezierFlattener* flattener, const CShape* c,
             const FixedMatrix& m, int64_t rows) {
  if (c->points != nullptr && c->count > 0) {
    const CShapePoint* pts = c->points;
    const bool open = (c->flags & kContourOpen) != 0;
    const int32_t segments = open ? c->count - 1 : c->count;
    for (int32_t i = 0; i < segments; ++i) {
      const LongPoint a = pts[i].anchor, b = pts[i + 1].anchor;
      const LongPoint c1 = pts[i].c1, c2 = pts[i].c2;
      if ((SamePoint(c1, a) || SamePoint(c1, b)) && (SamePoint(c2, a) || SamePoint(c2, b))) {
        const LongPoint ma = Map(m, a), mb = Map(m, b);
        converter->add_edge(ma.x, ma.y, mb.x, mb.y);
        continue;
      }
      const LongPoint ma = Map(m, a), mb = Map(m, b);
      const LongPoint mc[2] = {Map(m, c1), Map(m, c2)};
      const IntRect box = control_polygon_bounds(ma, mc, mb);
      // Rows are whole pixels; the box is 16.16.
      if (!(int64_t(box.top) < rows * 65536 && box.bottom >= 0)) continue;
      flatten_cubic(flattener, ma, mc[0], mc[1], mb, 0x4000);
      const LongPoint* out = nullptr;
      const int32_t n = flattener_points(*flattener, &out);
      for (int32_t k = 1; k < n; ++k)
        converter->add_edge(out[k - 1].x, out[k - 1].y, out[k].x, out[k].y);
    }
    if (open) {
      const LongPoint ma = Map(m, pts[c->count - 1].anchor), mb = Map(m, pts[0].anchor);
      converter->add_edge(ma.x, ma.y, mb.x, mb.y);
    }
  }
  for (const CQueue* q = c->children.next; q != &c->children; q = q->next)
    FeedOne(converter, flattener, static_cast<const CShape*>(q), m, rows);
}

// The target rectangle of a tree, or false when nothing of it can show.
bool TargetOf(const CShape* tree, const FixedMatrix& transform, const RasterBitmap& destination,
              const IntRect& clip, IntRect* target) {
  if (tree->bounds.right < tree->bounds.left || tree->bounds.bottom < tree->bounds.top)
    return false;
  IntRect mapped = tree->bounds;
  fixed_matrix_map_bounds(transform, &mapped);
  fixed_rect_to_pixel_rect(mapped, target);
  if (target->right <= target->left || target->bottom <= target->top) return false;
  int_rect_sect(target, clip);
  int_rect_sect(target, IntRect{0, 0, destination.width, destination.height});
  return target->right > target->left && target->bottom > target->top;
}

bool Convert(CScanConverterBase* converter, const CShape* tree, const FixedMatrix& transform,
             const IntRect& target, void* context, ScanSpanProc proc) {
  CBezierFlattener* flattener = shared_c_bezier_flattener();
  if (flattener == nullptr) return false;
  const uint8_t rule = (tree->flags & kContourEvenOdd) != 0 ? kScanFillEvenOdd : kScanFillNonZero;
  if (!converter->begin(rule, target.right - target.left, target.bottom - target.top)) return false;
  feed_contour_edges(converter, flattener, tree, transform, target);
  converter->render(context, proc);
  return true;
}

}  // namespace coverage_spans_detail

void feed_contour_edges(CScanConverterBase* converter, CBezierFlattener* flattener,
                        const CShape* tree, const FixedMatrix& transform, const IntRect& target) {
  FixedMatrix m = transform;
  fixed_matrix_translate(
      &m, LongPoint{int32_t(uint32_t(-target.left) << 16), int32_t(uint32_t(-target.top) << 16)});
  const int64_t rows = int64_t(target.bottom) - target.top;
  coverage_spans_detail::FeedOne(converter, flattener, tree, m, rows);
}

bool render_shape_coverage(CScanConverterBase* converter, const CShape* tree,
                           const FixedMatrix& transform, const RasterBitmap& destination,
                           const IntRect& clip) {
  using namespace coverage_spans_detail;
  IntRect target;
  if (!pixel_view_has_pixels(destination) || !TargetOf(tree, transform, destination, clip, &target))
    return true;
  // Glyph bitmaps hold the shape's coverage alone: its opacity applies when
  // the bitmap is blended.
  CoverageSpanContext ctx{&destination, {target.left, target.top}, kFullCoverage};
  return Convert(converter, tree, transform, target, &ctx, &coverage_span_writer);
}

bool render_shape_colour(CScanConverterBase* converter, const CShape* tree, int16_t method,
                         const FixedMatrix& transform, const RasterBitmap& destination,
                         const IntRect& clip) {
  using namespace coverage_spans_detail;
  IntRect target;
  if (!pixel_view_has_pixels(destination) || !TargetOf(tree, transform, destination, clip, &target))
    return true;
  ColourSpanContext ctx{
      &destination, {target.left, target.top}, tree->colour, tree->opacity, method};
  return Convert(converter, tree, transform, target, &ctx, &colour_span_writer);
}
