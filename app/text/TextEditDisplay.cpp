// The editing display of a placed text: caret, selection cells, the origin
// cross and the frame of the layout box, the rectangles they touch, and the
// test that decides whether a click falls on the text. Everything follows
// the curve style: corners through the whole-text mapping (none), edges
// split until they follow the curve (skew, bend), or each cell turned with
// its own glyph (rigid).
#include <cmath>

#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "rip/DTLineCanvas.h"
#include "rip/DTPlaceRaster.h"
#include "rip/ScanConverter.h"

namespace text_edit_display_detail {

// Splitting stops when the mapped middle lies this close to the chord's.
constexpr float kCurveTolerance = 0.25f;
// And at this depth whatever the mapping does (a mapping that does not
// settle, or one that answers non-finite points).
constexpr int32_t kMaxSplitDepth = 12;
constexpr float kFullLineOpacity = 65536.0f;
// How far, in display pixels, an antialiased line reaches past its ends.
constexpr float kLineReach = 1.5f;

bool is_curved(uint8_t style) {
  return style == kCurveModeSkew || style == kCurveModeBend;
}

DTRect grown(DTRect r, float dx, float dy) {
  if (float_rect_is_empty(r)) return r;
  r.left -= dx;
  r.right += dx;
  r.top -= dy;
  r.bottom += dy;
  return r;
}

bool rects_meet(const IntRect& a, const IntRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The view transform moved so that the clip's top-left corner is (0, 0).
DTMatrix buffer_matrix(const DTMatrix& view, const IntRect& clip) {
  DTMatrix m = view;
  dt_matrix_translate(&m, DTPoint{-float(clip.left), -float(clip.top)});
  return m;
}

// The crossing of the ray from p toward +x with the segment a-b: horizontal
// segments never cross, the end with the larger y is left out.
int32_t crossing(DTPoint p, DTPoint a, DTPoint b) {
  if (a.y == b.y) return 0;
  const DTPoint u = a.y < b.y ? a : b;
  const DTPoint v = a.y < b.y ? b : a;
  if (p.y < u.y || p.y >= v.y) return 0;
  if (p.x < u.x && p.x < v.x) return 1;
  if (p.x > u.x && p.x > v.x) return 0;
  return dt_cross(v - u, p - u) > 0.0f ? 1 : 0;
}

// Splits the layout-space segment a-b until each piece's mapped middle
// lies within the tolerance of its chord's middle, and hands every mapped
// straight piece to `piece`. `map` takes layout points to the space the
// tolerance is measured in.
template <class Map, class Piece>
void split_segment(DTPoint a, DTPoint b, const Map& map, const Piece& piece, int32_t depth) {
  const DTPoint ma = map(a);
  const DTPoint mb = map(b);
  const DTPoint m = (a + b) * 0.5f;
  const DTPoint mm = map(m);
  const float off = dt_length(mm - (ma + mb) * 0.5f);
  if (depth >= kMaxSplitDepth || !(off >= kCurveTolerance)) {
    piece(ma, mb);
    return;
  }
  split_segment(a, m, map, piece, depth + 1);
  split_segment(m, b, map, piece, depth + 1);
}

void edges_of(const DTRect& r, DTPoint out[4]) {
  dt_rect_corners(r, out);
}

}  // namespace text_edit_display_detail

// --- Layout-space helpers ----------------------------------------------------------------

void CTextPlacement::ScreenUnit(float* sx, float* sy) const {
  GetInverseScale(sx, sy);
  const float scale = owner_ != nullptr ? owner_->GetDisplayScale() : 1.0f;
  if (scale > 0.0f && std::isfinite(scale)) {
    *sx /= scale;
    *sy /= scale;
  }
}

bool CTextPlacement::GlyphCell(uint32_t i, DTRect* cell) const {
  const CPlacedGlyph* glyph = glyphs_[i];
  if (glyph->IsLineBreak()) return false;
  const float h = leading_ * kLayoutEm;
  float w = glyph->GetAdvance();
  if (i + 1 < glyphs_.count()) {
    const CPlacedGlyph* next = glyphs_[i + 1];
    if (!next->IsLineBreak()) w += tracking_ * kLayoutEm;
    w += float(glyph_pair_kerning(glyph->Font(), glyph->Code(), next->Code())) * kLayoutEm /
         65536.0f;
  }
  const DTPoint p = glyph->GetPosition();
  *cell = DTRect{p.x, p.y - 0.75f * h, p.x + w, p.y + 0.25f * h};
  return true;
}

void CTextPlacement::CaretEnds(DTPoint* top, DTPoint* bottom) const {
  const float h = leading_ * kLayoutEm;
  *top = DTPoint{caret_point_.x, caret_point_.y - 0.75f * h};
  *bottom = DTPoint{caret_point_.x, caret_point_.y + 0.25f * h};
}

// --- Drawing ------------------------------------------------------------------------------

bool CTextPlacement::DrawEditDecorations(const RasterBitmap& buffer, const IntRect& clip,
                                         const DTMatrix& view) {
  bool ok = DrawSelection(buffer, clip, view);
  ok = DrawOriginMarker(buffer, clip, view) && ok;
  ok = DrawTextFrame(buffer, clip, view) && ok;
  if (curve_ != nullptr) ok = curve_->Draw(buffer, clip, view) && ok;
  return ok;
}

bool CTextPlacement::DrawSelection(const RasterBitmap& buffer, const IntRect& clip,
                                   const DTMatrix& view) {
  using namespace text_edit_display_detail;
  draw_clip_ = clip;
  const IntRect local{0, 0, clip.right - clip.left, clip.bottom - clip.top};
  const DTLineCanvas canvas{&local, &buffer};
  const DTMatrix m = buffer_matrix(view, clip);
  const uint8_t style = CurveStyle();
  const uint32_t n = glyphs_.count();

  if (selection_start_ == selection_end_) {
    if (caret_shown_ == 0) return true;
    DTPoint top;
    DTPoint bottom;
    CaretEnds(&top, &bottom);
    DTPlacementMap map = WholeTextMap();
    if (style == kCurveModeRigid && n > 0) {
      DTPoint reference;
      if (selection_start_ < n) {
        reference = glyphs_[selection_start_]->GetPosition();
      } else {
        const CPlacedGlyph* last = glyphs_[n - 1];
        reference = last->GetPosition() + DTPoint{last->GetAdvance(), 0.0f};
      }
      map = MapAbout(reference);
    }
    const DTPoint a = placement_map_point(&map, top);
    const DTPoint b = placement_map_point(&map, bottom);
    const float sv = dt_matrix_scale_factor(view);
    const float pad = sv > 0.0f && std::isfinite(sv) ? 1.0f / sv : 1.0f;
    DTRect r;
    empty_float_rect(&r);
    float_rect_add_point(&r, a);
    float_rect_add_point(&r, b);
    r = grown(r, pad, pad);
    dt_matrix_apply_rect(view, &r);
    if (!rects_meet(dt_rect_round_out(r), clip)) return true;
    const DTPoint va = dt_matrix_apply(m, a);
    const DTPoint vb = dt_matrix_apply(m, b);
    draw_aa_line(canvas, va.x, va.y, vb.x, vb.y, kFullLineOpacity, kTextDecorationColour);
    return true;
  }

  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  const uint32_t from = selection_start_ < selection_end_ ? selection_start_ : selection_end_;
  uint32_t to = selection_start_ < selection_end_ ? selection_end_ : selection_start_;
  if (to > n) to = n;
  const DTPlacementMap whole = WholeTextMap();
  bool ok = true;
  for (uint32_t i = from; i < to; ++i) {
    DTRect cell;
    if (!GlyphCell(i, &cell)) continue;
    DTPoint corners[4];
    edges_of(cell, corners);
    if (is_curved(style)) {
      ok = render_quad_mapped(converter, cell, corners, kTextSelectionColour, 1.0f,
                              kTextSelectionKernel, &whole, m, buffer, local) &&
           ok;
      continue;
    }
    const DTPlacementMap map =
        style == kCurveModeRigid ? RigidGlyphMap(*glyphs_[i], DTPoint{0.0f, 0.0f}) : whole;
    DTRect bounds;
    empty_float_rect(&bounds);
    for (DTPoint& c : corners) {
      c = placement_map_point(&map, c);
      float_rect_add_point(&bounds, c);
    }
    ok = render_quad(converter, bounds, corners, kTextSelectionColour, 1.0f, kTextSelectionKernel,
                     m, buffer, local) &&
         ok;
  }
  return ok;
}

bool CTextPlacement::DrawOriginMarker(const RasterBitmap& buffer, const IntRect& clip,
                                      const DTMatrix& view) {
  using namespace text_edit_display_detail;
  draw_clip_ = clip;
  const IntRect local{0, 0, clip.right - clip.left, clip.bottom - clip.top};
  const DTLineCanvas canvas{&local, &buffer};
  const DTMatrix m = buffer_matrix(view, clip);
  const float h = leading_ * kLayoutEm;
  const float sv = dt_matrix_scale_factor(view);
  const float sp = dt_matrix_scale_factor(transform_);
  const float scale = sv * sp;
  // The cross keeps one size on the screen at every zoom and text size.
  const float s = scale > 0.0f && std::isfinite(scale) ? 0.15f * h / scale : 0.15f * h;
  const DTPlacementMap map = WholeTextMap();
  const DTPoint ends[4] = {
      placement_map_point(&map, DTPoint{origin_.x, origin_.y - s}),
      placement_map_point(&map, DTPoint{origin_.x, origin_.y + s}),
      placement_map_point(&map, DTPoint{origin_.x - s, origin_.y}),
      placement_map_point(&map, DTPoint{origin_.x + s, origin_.y}),
  };
  DTRect r;
  empty_float_rect(&r);
  for (const DTPoint& e : ends) float_rect_add_point(&r, dt_matrix_apply(view, e));
  if (!rects_meet(dt_rect_round_out(r), clip)) return true;
  DTPoint v[4];
  for (int i = 0; i < 4; ++i) v[i] = dt_matrix_apply(m, ends[i]);
  draw_aa_line(canvas, v[0].x, v[0].y, v[1].x, v[1].y + 1.0f, kFullLineOpacity,
               kTextDecorationColour);
  draw_aa_line(canvas, v[2].x, v[2].y, v[3].x + 1.0f, v[3].y, kFullLineOpacity,
               kTextDecorationColour);
  return true;
}

bool CTextPlacement::DrawTextFrame(const RasterBitmap& buffer, const IntRect& clip,
                                   const DTMatrix& view) {
  using namespace text_edit_display_detail;
  draw_clip_ = clip;
  const IntRect local{0, 0, clip.right - clip.left, clip.bottom - clip.top};
  const DTMatrix m = buffer_matrix(view, clip);
  const uint8_t style = CurveStyle();
  float sx = 1.0f;
  float sy = 1.0f;
  ScreenUnit(&sx, &sy);
  const DTRect box = GetLayoutBox();
  const DTPlacementMap whole = WholeTextMap();

  if (is_curved(style)) {
    DTRect r = box;
    placement_map_rect(&whole, &r);
    dt_matrix_apply_rect(view, &r);
    if (!rects_meet(dt_rect_round_out(r), clip)) return true;
    DTPoint c[4];
    edges_of(box, c);
    for (int i = 0; i < 4; ++i)
      DrawCurvedSegment(buffer, clip, view, c[i], c[(i + 1) % 4], kFullLineOpacity,
                        kTextDecorationColour, 0);
    return true;
  }
  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  if (style == kCurveModeRigid) {
    bool ok = true;
    for (uint32_t i = 0; i < glyphs_.count(); ++i) {
      DTRect cell;
      if (!GlyphCell(i, &cell)) continue;
      const DTPlacementMap map = RigidGlyphMap(*glyphs_[i], DTPoint{0.0f, 0.0f});
      ok = render_rect_frame_mapped(converter, grown(cell, sx, sy), &map, sx, sy,
                                    kTextDecorationColour, 1.0f, 0, m, buffer, local) &&
           ok;
    }
    return ok;
  }
  return render_rect_frame_mapped(converter, box, &whole, sx, sy, kTextDecorationColour, 1.0f, 0, m,
                                  buffer, local);
}

void CTextPlacement::DrawCurvedSegment(const RasterBitmap& buffer, const IntRect& clip,
                                       const DTMatrix& view, DTPoint a, DTPoint b, float opacity,
                                       uint32_t colour, int32_t depth) {
  using namespace text_edit_display_detail;
  const IntRect local{0, 0, clip.right - clip.left, clip.bottom - clip.top};
  const DTLineCanvas canvas{&local, &buffer};
  const DTMatrix m = buffer_matrix(view, clip);
  const DTPlacementMap whole = WholeTextMap();
  // The tolerance is a quarter of a view pixel: measured after the view.
  auto map = [&](DTPoint p) { return dt_matrix_apply(m, placement_map_point(&whole, p)); };
  split_segment(
      a, b, map,
      [&](DTPoint from, DTPoint to) {
        draw_aa_line(canvas, from.x, from.y, to.x, to.y, opacity, colour);
      },
      depth);
}

// --- Geometry -------------------------------------------------------------------------------

DTRect CTextPlacement::GetLayoutBox() const {
  using namespace text_edit_display_detail;
  const float h = leading_ * kLayoutEm;
  float sx = 1.0f;
  float sy = 1.0f;
  ScreenUnit(&sx, &sy);
  DTRect box;
  empty_float_rect(&box);
  const uint32_t n = glyphs_.count();
  if (n == 0) {
    const float right = caret_point_.x + sx > origin_.x ? caret_point_.x + sx : origin_.x;
    box = DTRect{origin_.x, origin_.y - 0.75f * h, right, line_start_.y + 0.25f * h};
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      const CPlacedGlyph* glyph = glyphs_[i];
      if (glyph->IsLineBreak()) {
        const DTPoint p = glyph->GetPosition();
        float_rect_add_point(&box, DTPoint{p.x, p.y - 0.75f * h});
        float_rect_add_point(&box, DTPoint{p.x, p.y + 0.25f * h});
        continue;
      }
      DTRect cell;
      GlyphCell(i, &cell);
      union_float_rect(&box, cell);
    }
    const CPlacedGlyph* last = glyphs_[n - 1];
    if (last->IsLineBreak()) {
      const float y = last->GetPosition().y;
      float_rect_add_point(&box, DTPoint{origin_.x, y + h - 0.75f * h});
      float_rect_add_point(&box, DTPoint{origin_.x, y + h + 0.25f * h});
    }
  }
  return grown(box, 3.0f * sx, 3.0f * sy);
}

DTRect CTextPlacement::GetRangeBounds(uint32_t from, uint32_t to) const {
  DTRect r;
  empty_float_rect(&r);
  if (to > glyphs_.count()) to = glyphs_.count();
  const bool rigid = CurveStyle() == kCurveModeRigid;
  const DTPlacementMap whole = WholeTextMap();
  for (uint32_t i = from; i < to; ++i) {
    DTRect cell;
    if (!GlyphCell(i, &cell)) continue;
    const DTPlacementMap map = rigid ? RigidGlyphMap(*glyphs_[i], DTPoint{0.0f, 0.0f}) : whole;
    DTPoint corners[4];
    dt_rect_corners(cell, corners);
    for (const DTPoint& c : corners) float_rect_add_point(&r, placement_map_point(&map, c));
  }
  return r;
}

DTRect CTextPlacement::GetCaretBounds() const {
  using namespace text_edit_display_detail;
  DTPoint top;
  DTPoint bottom;
  CaretEnds(&top, &bottom);
  const DTPlacementMap map = WholeTextMap();
  DTRect r;
  empty_float_rect(&r);
  float_rect_add_point(&r, placement_map_point(&map, top));
  float_rect_add_point(&r, placement_map_point(&map, bottom));
  if (owner_ != nullptr && owner_->GetDisplayTransform() != nullptr) {
    const float scale = owner_->GetDisplayScale();
    if (scale > 0.0f && std::isfinite(scale)) r = grown(r, 1.0f / scale, 1.0f / scale);
  }
  return r;
}

DTRect CTextPlacement::GetOriginMarkerBounds() const {
  using namespace text_edit_display_detail;
  const float h = leading_ * kLayoutEm;
  // The cross is drawn at one size on the screen: at a zoom below 100 % it
  // is larger in the picture than at 100 %, so its bounds follow the
  // display's scale, and take in the pixel its arms run on by and the
  // reach of their antialiasing.
  const bool shown = owner_ != nullptr && owner_->GetDisplayTransform() != nullptr;
  float sd = 1.0f;
  if (shown) {
    const float d = owner_->GetDisplayScale();
    if (d > 0.0f && std::isfinite(d)) sd = d;
  }
  const float sp = dt_matrix_scale_factor(transform_);
  const float scale = sp * sd;
  const float s = scale > 0.0f && std::isfinite(scale) ? 0.15f * h / scale : 0.15f * h;
  const DTPlacementMap map = WholeTextMap();
  DTRect r;
  empty_float_rect(&r);
  const DTPoint ends[4] = {{origin_.x, origin_.y - s},
                           {origin_.x, origin_.y + s},
                           {origin_.x - s, origin_.y},
                           {origin_.x + s, origin_.y}};
  for (const DTPoint& e : ends) float_rect_add_point(&r, placement_map_point(&map, e));
  if (shown) r = grown(r, kLineReach / sd, kLineReach / sd);
  return r;
}

DTRect CTextPlacement::GetFrameBounds(const DTMatrix* display) const {
  using namespace text_edit_display_detail;
  const DTMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  const DTMatrix& d = display != nullptr ? *display : identity;
  const uint8_t style = CurveStyle();
  const DTPlacementMap whole = WholeTextMap();
  const DTRect box = GetLayoutBox();
  DTRect r;
  empty_float_rect(&r);
  if (style == kCurveModeRigid) {
    float sx = 1.0f;
    float sy = 1.0f;
    ScreenUnit(&sx, &sy);
    for (uint32_t i = 0; i < glyphs_.count(); ++i) {
      DTRect cell;
      if (!GlyphCell(i, &cell)) continue;
      const DTPlacementMap map = RigidGlyphMap(*glyphs_[i], DTPoint{0.0f, 0.0f});
      DTPoint corners[4];
      dt_rect_corners(grown(cell, sx, sy), corners);
      for (const DTPoint& c : corners)
        float_rect_add_point(&r, dt_matrix_apply(d, placement_map_point(&map, c)));
    }
    return r;
  }
  if (is_curved(style)) {
    auto map = [&](DTPoint p) { return dt_matrix_apply(d, placement_map_point(&whole, p)); };
    DTPoint c[4];
    dt_rect_corners(box, c);
    for (int i = 0; i < 4; ++i)
      split_segment(
          c[i], c[(i + 1) % 4], map,
          [&](DTPoint from, DTPoint to) {
            float_rect_add_point(&r, from);
            float_rect_add_point(&r, to);
          },
          0);
    // The pieces are drawn as antialiased lines, which reach into the
    // pixels beside their ends: the bounds take them in.
    return grown(r, kLineReach, kLineReach);
  }
  r = box;
  placement_map_rect(&whole, &r);
  dt_matrix_apply_rect(d, &r);
  return r;
}

void CTextPlacement::AddDisplayBounds(DTRect* r) const {
  if (owner_ == nullptr || owner_->GetDisplayTransform() == nullptr) return;
  // Edit bounds are picture rectangles: the frame is bounded in the
  // picture (its strip widths already follow the display's scale), not in
  // the display's own pixels.
  // One screen pixel more for the frame's antialiased lines at the zoom.
  const float scale = owner_->GetDisplayScale();
  const float pad = scale > 0.0f && std::isfinite(scale) ? 1.0f / scale : 1.0f;
  union_float_rect(r, text_edit_display_detail::grown(GetFrameBounds(nullptr), pad, pad));
  if (curve_ != nullptr) union_float_rect(r, curve_->DisplayBounds(owner_->GetDisplayScale()));
}

bool CTextPlacement::ContainsPoint(DTPoint p) const {
  using namespace text_edit_display_detail;
  const uint8_t style = CurveStyle();
  const DTPlacementMap whole = WholeTextMap();
  auto count_quad = [&](const DTRect& r, const DTPlacementMap& map) {
    DTPoint c[4];
    dt_rect_corners(r, c);
    for (DTPoint& q : c) q = placement_map_point(&map, q);
    int32_t count = 0;
    for (int i = 0; i < 4; ++i) count += crossing(p, c[i], c[(i + 1) % 4]);
    return count;
  };
  if (style == kCurveModeRigid) {
    float sx = 1.0f;
    float sy = 1.0f;
    ScreenUnit(&sx, &sy);
    int32_t count = 0;
    bool any_cell = false;
    for (uint32_t i = 0; i < glyphs_.count(); ++i) {
      DTRect cell;
      if (!GlyphCell(i, &cell)) continue;
      any_cell = true;
      count += count_quad(grown(cell, sx, sy), RigidGlyphMap(*glyphs_[i], DTPoint{0.0f, 0.0f}));
      if ((count & 1) != 0) return true;
    }
    // A text of no visible glyph has no cells: its layout box answers, so
    // an empty text can still be clicked.
    if (any_cell) return false;
    return (count_quad(GetLayoutBox(), whole) & 1) != 0;
  }
  const DTRect box = GetLayoutBox();
  if (is_curved(style)) {
    auto map = [&](DTPoint q) { return placement_map_point(&whole, q); };
    DTPoint c[4];
    dt_rect_corners(box, c);
    int32_t count = 0;
    for (int i = 0; i < 4; ++i)
      split_segment(
          c[i], c[(i + 1) % 4], map,
          [&](DTPoint from, DTPoint to) { count += crossing(p, from, to); }, 0);
    return (count & 1) != 0;
  }
  return (count_quad(box, whole) & 1) != 0;
}
