#include "app/document/render/RulerDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "platform/os/fonts.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/glyph_outline.h"
#include "platform/toolbox/surface.h"

namespace ruler_drawing_detail {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;
// The one-half label's size; its family is the interface font's.
constexpr int16_t kHalfLabelSize = 7;

struct FontCache {
  int16_t family = -32768;
  int32_t face = -1;
};
FontCache& font_cache() {
  static FontCache cache;
  return cache;
}

// The installed face of an interface font number, found as the text width
// of the services finds it (the sans-serif face when no family carries the
// number). Looking a face up goes through Fontconfig, so the last one is
// kept.
int32_t face_of(int16_t family) {
  FontCache& cache = font_cache();
  if (cache.family != family) {
    std::string name = bw::platform::FontFamilyName(family);
    if (name.empty()) name = "sans-serif";
    cache.face = bw::platform::MatchFontFace(name, false, false);
    cache.family = family;
  }
  return cache.face;
}

// A pen over the area's surface with its own clip (the surface's clip is
// left alone: the view drawing opens it before the guides).
class Pen {
 public:
  Pen(bw::platform::Surface* surface, const QDRect& clip, GuidePen mode, uint32_t rgb)
      : surface_(surface), mode_(mode), rgb_(rgb & 0x00FFFFFF) {
    left_ = std::max<int32_t>(clip.left, 0);
    top_ = std::max<int32_t>(clip.top, 0);
    right_ = std::min<int32_t>(clip.right, surface != nullptr ? surface->width() : 0);
    bottom_ = std::min<int32_t>(clip.bottom, surface != nullptr ? surface->height() : 0);
  }
  bool empty() const { return left_ >= right_ || top_ >= bottom_; }
  void set_colour(uint32_t rgb) { rgb_ = rgb & 0x00FFFFFF; }

  // {left, top, right, bottom}, half-open.
  void fill(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t x0 = std::max(left, left_), x1 = std::min(right, right_);
    const int32_t y0 = std::max(top, top_), y1 = std::min(bottom, bottom_);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) put(x, y);
  }
  // Both ends included; the part outside the clip is cut off first, so a
  // line of a far zoom costs only what is seen.
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    double a0 = 0, a1 = 1;
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x0) - left_, double(right_ - 1) - x0, double(y0) - top_,
                         double(bottom_ - 1) - y0};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0)
        a0 = std::max(a0, t);
      else
        a1 = std::min(a1, t);
    }
    if (a0 > a1) return;
    const auto at = [](double from, double d, double t) {
      return int32_t(std::floor(from + d * t + 0.5));
    };
    bw::platform::for_each_line_pixel(at(x0, dx, a0), at(y0, dy, a0), at(x0, dx, a1),
                                      at(y0, dy, a1), [&](int32_t x, int32_t y) {
                                        if (inside(x, y)) put(x, y);
                                      });
  }
  bw::platform::Surface* surface() const { return surface_; }
  QDRect clip() const {
    return QDRect{int16_t(top_), int16_t(left_), int16_t(bottom_), int16_t(right_)};
  }

 private:
  bool inside(int32_t x, int32_t y) const {
    return x >= left_ && x < right_ && y >= top_ && y < bottom_;
  }
  void put(int32_t x, int32_t y) {
    uint32_t& px = surface_->pixels()[size_t(y) * size_t(surface_->width()) + size_t(x)];
    // Only the colour bits change: the top byte is the window's own.
    if (mode_ == GuidePen::kInvert)
      px ^= 0x00FFFFFFu;
    else
      px = (px & 0xFF000000u) | rgb_;
  }

  bw::platform::Surface* surface_;
  GuidePen mode_;
  uint32_t rgb_;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// One run of characters in black at the baseline (x, y); each character
// placed after the previous one's advance.
void draw_text(const Pen& pen, const std::string& text, int32_t x, int32_t y, InterfaceFont font) {
  bw::platform::Surface* s = pen.surface();
  const int32_t face = face_of(font.font);
  if (s == nullptr || pen.empty() || face < 0 || text.empty()) return;
  bw::platform::cg::Context context(s->pixels(), s->width(), s->height(), s->row_bytes());
  if (!context.IsValid()) return;
  const QDRect c = pen.clip();
  context.ClipToRect(c.left, c.top, c.right - c.left, c.bottom - c.top);
  bw::platform::cg::GlyphOutline outline(&context, y);
  double advance = x;
  for (unsigned char ch : text) {
    outline.set_pen(advance);
    bw::platform::GlyphMetrics metrics;
    bw::platform::DecomposeFontGlyph(face, ch, float(font.size), outline, metrics);
    advance += metrics.advanceX;
  }
  context.FillPath(bw::platform::cg::ColorComponents{0, 0, 0, 1});
}

int32_t text_width(const std::string& text, InterfaceFont font) {
  unsigned char p[256];
  std_string_to_pstring(text, p);
  return pstring_width_in_font(p, font.font, font.size);
}

int32_t line_height(InterfaceFont font) {
  bw::platform::FontSizeMetrics m;
  const int32_t face = face_of(font.font);
  if (face >= 0 && bw::platform::GetFontSizeMetrics(face, font.size, m)) {
    const int32_t h = m.ascent + m.descent + m.leading;
    if (h > 0) return h;
  }
  return font.size + 2;
}

// The interface font, chosen as the port's for the drawing and given back.
class DialogFontScope {
 public:
  DialogFontScope() : saved_(current_text_font()) { use_dialog_font(); }
  ~DialogFontScope() { set_current_text_font(saved_); }
  DialogFontScope(const DialogFontScope&) = delete;
  DialogFontScope& operator=(const DialogFontScope&) = delete;
  InterfaceFont font() const { return current_text_font(); }

 private:
  InterfaceFont saved_;
};

// A view coordinate to its pixel as the view's point mapping takes a 16.16
// one (ViewCoordinates.h: fixed_point_to_int), so a tick at a picture
// pixel's edge lands where a guide there is drawn.
int32_t to_pixel(double coordinate) {
  return int32_t(std::floor(coordinate + 15.0 / 65536.0));
}

bool rulers_shown(const canvas* c) {
  return c->ruler_settings != nullptr && c->ruler_settings->shown != 0;
}
bool guides_shown(const canvas* c) {
  return c->guides != nullptr && c->guides->shown != 0;
}

bool drawable(const EditArea* area) {
  return area != nullptr && area->surface != nullptr && area->document != nullptr;
}

// Where guides and the origin crosshair may be drawn: the view rectangle
// less the rulers when they are shown.
QDRect content_clip(const canvas* c) {
  QDRect r = c->view_bounds;
  if (rulers_shown(c)) {
    r.top = int16_t(std::min<int32_t>(r.top + kRulerThickness, r.bottom));
    r.left = int16_t(std::min<int32_t>(r.left + kRulerThickness, r.right));
  }
  return r;
}

// The view coordinate of a guide along the axis it crosses.
int32_t guide_view_coordinate(const canvas* c, const Guide* g, bool vertical) {
  const LongPoint p = vertical ? LongPoint{g->position, 0} : LongPoint{0, g->position};
  const QDPoint v = picture_fixed_to_view_int(c->view_transform, p);
  return vertical ? v.h : v.v;
}

double origin_view_coordinate(const canvas* c, bool horizontal) {
  const RulerSettings& r = *c->ruler_settings;
  const LongPoint o = picture_fixed_to_view(c->view_transform, LongPoint{r.origin_h, r.origin_v});
  return (horizontal ? o.x : o.y) / 65536.0;
}

void draw_markers(EditArea* area, bool horizontal, const QDRect& rect, GuidePen pen) {
  const canvas* c = area->document;
  if (!guides_shown(c)) return;
  // The horizontal ruler carries the vertical guides' markers.
  ListLinks* head = guide_list(c->guides, horizontal);
  for (ListLinks* l = head->next; l != head; l = l->next)
    draw_guide_marker(area, guide_of(l), horizontal, rect, pen);
}

}  // namespace ruler_drawing_detail

void reset_ruler_drawing_for_tests() {
  using namespace ruler_drawing_detail;
  font_cache() = FontCache();
}

QDRect horizontal_ruler_rect(const canvas* c) {
  const QDRect& v = c->view_bounds;
  return QDRect{v.top, int16_t(v.left + kRulerThickness), int16_t(v.top + kRulerThickness),
                v.right};
}

QDRect vertical_ruler_rect(const canvas* c) {
  const QDRect& v = c->view_bounds;
  return QDRect{int16_t(v.top + kRulerThickness), v.left, v.bottom,
                int16_t(v.left + kRulerThickness)};
}

QDRect ruler_corner_rect(const canvas* c) {
  const QDRect& v = c->view_bounds;
  return QDRect{v.top, v.left, int16_t(v.top + kRulerThickness), int16_t(v.left + kRulerThickness)};
}

// --- Rulers ---

void draw_ruler_origin(EditArea* area) {
  using namespace ruler_drawing_detail;
  if (!drawable(area) || !rulers_shown(area->document)) return;
  const canvas* c = area->document;
  draw_ruler(area, horizontal_ruler_rect(c), true);
  draw_ruler(area, vertical_ruler_rect(c), false);
  // The corner box is where the origin is dragged from: a white square
  // with the rulers' inner edges and a small crosshair, drawn here rather
  // than kept as a picture resource.
  const QDRect box = ruler_corner_rect(c);
  Pen pen(area->surface, box, GuidePen::kColour, kWhite);
  pen.fill(box.left, box.top, box.right, box.bottom);
  pen.set_colour(kBlack);
  pen.line(box.left, box.bottom - 1, box.right - 1, box.bottom - 1);
  pen.line(box.right - 1, box.top, box.right - 1, box.bottom - 1);
  const int32_t ch = box.left + 7, cv = box.top + 7;
  pen.line(ch - 4, cv, ch + 4, cv);
  pen.line(ch, cv - 4, ch, cv + 4);
}

void draw_ruler(EditArea* area, const QDRect& rect, bool horizontal) {
  using namespace ruler_drawing_detail;
  if (!drawable(area)) return;
  Pen pen(area->surface, rect, GuidePen::kColour, kWhite);
  if (pen.empty()) return;
  pen.fill(rect.left, rect.top, rect.right, rect.bottom);
  pen.set_colour(kBlack);
  if (horizontal)
    pen.line(rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1);
  else
    pen.line(rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1);
  draw_ruler_ticks(area, horizontal, rect);
}

void draw_ruler_ticks(EditArea* area, bool horizontal, const QDRect& rect) {
  using namespace ruler_drawing_detail;
  if (!drawable(area)) return;
  const canvas* c = area->document;
  if (c->ruler_settings != nullptr) {
    MajorStep step;
    const int32_t zoom = c->view_scale > 0 ? c->view_scale : 0x10000;
    const double resolution = c->resolution > 0 ? c->resolution : 72.0;
    if (major_tick_step(c->ruler_settings->unit, resolution, zoom, &step) && step.view_pixels > 0) {
      Pen pen(area->surface, rect, GuidePen::kColour, kBlack);
      const double first = horizontal ? rect.left : rect.top;
      const double last = horizontal ? rect.right : rect.bottom;
      const double s = step.view_pixels, o = origin_view_coordinate(c, horizontal);
      // One step more on both sides: the intervals that reach into the
      // ruler from a major tick outside it still show their subdivisions.
      for (const RulerMajorTick& t : ruler_major_ticks(c, horizontal, first - s, last + s)) {
        // The origin's tick starts an interval each way.
        draw_tick_subdivisions(area, horizontal, rect, t.position, t.position >= o ? s : -s);
        if (t.position == o) draw_tick_subdivisions(area, horizontal, rect, t.position, -s);
        if (t.position < first || t.position >= last) continue;
        const int32_t at = to_pixel(t.position);
        if (horizontal) {
          pen.line(at, rect.top, at, rect.bottom - 1);
          draw_ruler_number(area, std::to_string(t.label),
                            QDPoint{int16_t(rect.bottom - 6), int16_t(at + 2)}, true, rect);
        } else {
          pen.line(rect.left, at, rect.right - 1, at);
          draw_ruler_number(area, std::to_string(t.label),
                            QDPoint{int16_t(at + 9), int16_t(rect.left + 2)}, false, rect);
        }
      }
    }
  }
  draw_markers(area, horizontal, rect, GuidePen::kColour);
}

void draw_tick_subdivisions(EditArea* area, bool horizontal, const QDRect& rect, double major,
                            double interval) {
  using namespace ruler_drawing_detail;
  if (!drawable(area) || area->document->ruler_settings == nullptr) return;
  const int16_t unit = area->document->ruler_settings->unit;
  const double length = std::fabs(interval), sign = interval < 0 ? -1 : 1;
  Pen pen(area->surface, rect, GuidePen::kColour, kBlack);
  const int32_t inner = horizontal ? rect.bottom - 1 : rect.right - 1;
  for (const RulerTick& t : tick_subdivisions(unit, length)) {
    const int32_t at = to_pixel(major + sign * t.offset);
    if (horizontal)
      pen.line(at, inner, at, inner - t.length);
    else
      pen.line(inner, at, inner - t.length, at);
  }
  if (unit == kUnitInches) draw_half_label(area, horizontal, rect, major, interval);
}

void draw_ruler_number(EditArea* area, const std::string& text, QDPoint position, bool horizontal,
                       const QDRect& rect) {
  using namespace ruler_drawing_detail;
  if (!drawable(area)) return;
  const DialogFontScope scope;
  const Pen pen(area->surface, rect, GuidePen::kColour, kBlack);
  if (horizontal) {
    draw_text(pen, text, position.h, position.v, scope.font());
    return;
  }
  const int32_t step = line_height(scope.font());
  int32_t v = position.v;
  for (char ch : text) {
    draw_text(pen, std::string(1, ch), position.h, v, scope.font());
    v += step;
  }
}

void draw_half_label(EditArea* area, bool horizontal, const QDRect& rect, double major,
                     double interval) {
  using namespace ruler_drawing_detail;
  if (!drawable(area)) return;
  const DialogFontScope scope;
  const InterfaceFont font{scope.font().font, kHalfLabelSize};
  const double length = std::fabs(interval);
  // The label stands 9 pixels past the half tick of the interval, whichever
  // way from the origin it runs. It is drawn only where it ends before the
  // interval's far major tick and that tick's own label (2 pixels past it),
  // so it never runs into a number.
  const double start = interval < 0 ? major - length : major;
  const int32_t at = to_pixel(start + 9 + length / 2);
  const Pen pen(area->surface, rect, GuidePen::kColour, kBlack);
  if (horizontal) {
    const int32_t w1 = text_width("1", font), ws = text_width("/", font);
    const int32_t width = w1 + ws + text_width("2", font);
    if (at + width + 2 > start + length) return;
    const int32_t baseline = rect.bottom - 1 - 6;
    draw_text(pen, "1", at, baseline, font);
    draw_text(pen, "/", at + w1, baseline, font);
    draw_text(pen, "2", at + w1 + ws, baseline, font);
    return;
  }
  // Vertical: 1 over a 4-pixel bar over 2.
  if (at + 14 > start + length) return;
  const int32_t h = rect.left + 2;
  draw_text(pen, "1", h, at, font);
  Pen bar(area->surface, rect, GuidePen::kColour, kBlack);
  bar.line(h, at + 7, h + 3, at + 7);
  draw_text(pen, "2", h, at + 14, font);
}

// --- Guides ---

void draw_guides(EditArea* area) {
  using namespace ruler_drawing_detail;
  if (!drawable(area)) return;
  const canvas* c = area->document;
  if (!guides_shown(c) || guide_count(c) == 0) return;
  for (bool vertical : {true, false}) {
    ListLinks* head = guide_list(c->guides, vertical);
    for (ListLinks* l = head->next; l != head; l = l->next) draw_guide(area, guide_of(l), vertical);
  }
}

void draw_guide(EditArea* area, const Guide* guide, bool vertical, GuidePen mode) {
  using namespace ruler_drawing_detail;
  if (!drawable(area) || guide == nullptr) return;
  const canvas* c = area->document;
  const int32_t side = int32_t(vertical ? c->height : c->width) * 65536;
  const LongPoint from = vertical ? LongPoint{guide->position, 0} : LongPoint{0, guide->position};
  const LongPoint to =
      vertical ? LongPoint{guide->position, side} : LongPoint{side, guide->position};
  const QDPoint a = picture_fixed_to_view_int(c->view_transform, from);
  const QDPoint b = picture_fixed_to_view_int(c->view_transform, to);
  Pen pen(area->surface, content_clip(c), mode, guide->colour);
  pen.line(a.h, a.v, b.h, b.v);
}

void draw_guide_marker(EditArea* area, const Guide* guide, bool vertical, const QDRect& ruler,
                       GuidePen mode) {
  using namespace ruler_drawing_detail;
  if (!drawable(area) || guide == nullptr) return;
  const int32_t at = guide_view_coordinate(area->document, guide, vertical);
  Pen pen(area->surface, ruler, mode, guide->colour);
  // Five rows (columns) narrowing from 9 pixels to the point, which faces
  // the picture.
  for (int32_t i = 0; i < 5; ++i) {
    if (vertical) {
      const int32_t y = ruler.bottom - 8 + i;
      pen.fill(at - 4 + i, y, at + 5 - i, y + 1);
    } else {
      const int32_t x = ruler.right - 8 + i;
      pen.fill(x, at - 4 + i, x + 1, at + 5 - i);
    }
  }
}

// --- Drag feedback ---

void xor_guide(canvas* c, const Guide* guide, bool vertical) {
  using namespace ruler_drawing_detail;
  if (c == nullptr || !drawable(c->edit_area) || c->edit_area->document != c) return;
  draw_guide(c->edit_area, guide, vertical, GuidePen::kInvert);
  if (rulers_shown(c))
    draw_guide_marker(c->edit_area, guide, vertical,
                      vertical ? horizontal_ruler_rect(c) : vertical_ruler_rect(c),
                      GuidePen::kInvert);
}

void xor_origin_crosshair(canvas* c, LongPoint origin) {
  using namespace ruler_drawing_detail;
  if (c == nullptr || !drawable(c->edit_area) || c->edit_area->document != c) return;
  const int32_t w = int32_t(c->width) * 65536, h = int32_t(c->height) * 65536;
  const ViewTransformPair& t = c->view_transform;
  Pen pen(c->edit_area->surface, content_clip(c), GuidePen::kInvert, 0);
  const QDPoint top = picture_fixed_to_view_int(t, LongPoint{origin.x, 0});
  const QDPoint bottom = picture_fixed_to_view_int(t, LongPoint{origin.x, h});
  const QDPoint left = picture_fixed_to_view_int(t, LongPoint{0, origin.y});
  const QDPoint right = picture_fixed_to_view_int(t, LongPoint{w, origin.y});
  pen.line(top.h, top.v, bottom.h, bottom.v);
  pen.line(left.h, left.v, right.h, right.v);
}

// --- Annotations ---

int32_t annotation_text_width(const PictureAnnotation& a) {
  using namespace ruler_drawing_detail;
  DialogFontScope font;
  return text_width(a.text.ToStdString(), font.font());
}

void annotation_view_points(const canvas* c, const picture* host, const PictureAnnotation& a,
                            QDPoint* source, QDPoint* destination) {
  const QDPoint o = annotation_host_origin(host);
  const auto view = [&](int32_t v, int32_t h) {
    return picture_fixed_to_view_int(c->view_transform,
                                     LongPoint{(h + o.h) * 65536, (v + o.v) * 65536});
  };
  *source = view(a.rect.top, a.rect.left);
  *destination = view(a.rect.bottom, a.rect.right);
}

QDRect annotation_label_view_rect(const canvas* c, const picture* host,
                                  const PictureAnnotation& a) {
  QDPoint s{}, d{};
  annotation_view_points(c, host, a, &s, &d);
  return annotation_label_rect(annotation_text_width(a), s, d);
}

QDRect annotation_redraw_rect(const canvas* c, const picture* host, const PictureAnnotation& a) {
  QDPoint s{}, d{};
  annotation_view_points(c, host, a, &s, &d);
  const QDRect label = annotation_label_rect(annotation_text_width(a), s, d);
  return QDRect{int16_t(std::min({label.top, s.v, d.v}) - 1),
                int16_t(std::min({label.left, s.h, d.h}) - 1),
                int16_t(std::max({label.bottom, int16_t(s.v + 1), int16_t(d.v + 1)}) + 1),
                int16_t(std::max({label.right, int16_t(s.h + 1), int16_t(d.h + 1)}) + 1)};
}

void invalidate_annotation(canvas* c, const picture* host, const PictureAnnotation& a) {
  if (c != nullptr) inval_view_rect(c, annotation_redraw_rect(c, host, a));
}

SelectedAnnotation hit_test_annotation_labels(canvas* c, QDPoint q) {
  SelectedAnnotation hit;
  if (c == nullptr) return hit;
  for_each_annotation_host(c, [&](picture* host) {
    if (hit.annotation != nullptr || host->annotations.next == nullptr) return;
    for (ListLinks* l = host->annotations.next; l != &host->annotations; l = l->next) {
      auto* a = reinterpret_cast<PictureAnnotation*>(l);
      const QDRect r = annotation_label_view_rect(c, host, *a);
      if (q.v >= r.top && q.v < r.bottom && q.h >= r.left && q.h < r.right) {
        hit = SelectedAnnotation{a, host};
        return;
      }
    }
  });
  return hit;
}

void draw_annotations(EditArea* area) {
  using namespace ruler_drawing_detail;
  if (!drawable(area) || !annotations_shown()) return;
  canvas* c = area->document;
  DialogFontScope font;
  const SelectedAnnotation selected = selected_annotation();
  for_each_annotation_host(c, [&](picture* host) {
    if (host->annotations.next == nullptr) return;
    for (ListLinks* l = host->annotations.next; l != &host->annotations; l = l->next) {
      const auto* a = reinterpret_cast<const PictureAnnotation*>(l);
      QDPoint s{}, d{};
      annotation_view_points(c, host, *a, &s, &d);
      Pen pen(area->surface, c->view_bounds, GuidePen::kColour, kBlack);
      pen.line(s.h, s.v, d.h, d.v);
      const std::string text = a->text.ToStdString();
      const QDRect r = annotation_label_rect(text_width(text, font.font()), s, d);
      draw_text(pen, text, r.left + 2, r.top + 9, font.font());
      if (selected.annotation == a) {
        Pen invert(area->surface, c->view_bounds, GuidePen::kInvert, 0);
        invert.fill(r.left, r.top, r.right, r.bottom);
      }
    }
  });
}
