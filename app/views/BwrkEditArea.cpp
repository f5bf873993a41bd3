#include "app/views/BwrkEditArea.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "app/brushes/MethodPopups.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/EventDelegate.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/WindowRegistry.h"
#include "app/views/ZoomSlider.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kLimit = 32767;
constexpr int16_t kScrollBarRoom = 15;
// {top, left, bottom, right} without and with the simplified panels.
constexpr int16_t kInsets[2][4] = {{0, 0, 0, 0}, {34, 380, 34, 9}};

uint32_t& surround_slot() {
  static uint32_t rgb = 0x606060;
  return rgb;
}

std::set<BwrkEditArea*>& live_areas() {
  static std::set<BwrkEditArea*> areas;
  return areas;
}

canvas& doc(const BwrkEditArea& area) {
  return *area.document;
}

int32_t view_width(const canvas& c) {
  return c.view_bounds.right - c.view_bounds.left;
}
int32_t view_height(const canvas& c) {
  return c.view_bounds.bottom - c.view_bounds.top;
}

int16_t clamp16(int64_t v) {
  return int16_t(std::clamp<int64_t>(v, -kLimit, kLimit));
}

// A 16.16 picture point in scroll space {v, h}: relative to the picture's
// centre at 1/256 precision, through the linear part of the picture-to-view
// transform, moved to the middle of the extents and rounded to nearest.
void scroll_point(const canvas& c, LongPoint p, const IntRect& extents, int32_t* v, int32_t* h) {
  const int64_t qx = int64_t(p.x >> 8) - int64_t(c.width / 2) * 256;
  const int64_t qy = int64_t(p.y >> 8) - int64_t(c.height / 2) * 256;
  const fixed_xform& m = c.view_transform.to_view;
  const int64_t x = (m.a * qx + m.c * qy) / 65536 + int64_t(extents.right / 2) * 256;
  const int64_t y = (m.b * qx + m.d * qy) / 65536 + int64_t(extents.bottom / 2) * 256;
  *h = int32_t((x + 128) >> 8);
  *v = int32_t((y + 128) >> 8);
}

// The whole picture's bounding box in scroll space.
IntRect scroll_picture_rect(const canvas& c, const IntRect& extents) {
  const LongPoint corners[4] = {
      {0, 0}, {c.width * kOne, 0}, {0, c.height * kOne}, {c.width * kOne, c.height * kOne}};
  IntRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const LongPoint& p : corners) {
    int32_t v = 0, h = 0;
    scroll_point(c, p, extents, &v, &h);
    box.left = std::min(box.left, h);
    box.right = std::max(box.right, h);
    box.top = std::min(box.top, v);
    box.bottom = std::max(box.bottom, v);
  }
  return box;
}

bp::RegionRect global_rect(const BwrkEditArea& area, const QDRect& r) {
  const bp::WindowRef w = area.platform_window();
  return bp::RegionRect{w->bounds.left + r.left, w->bounds.top + r.top, w->bounds.left + r.right,
                        w->bounds.top + r.bottom};
}

void inval_local(const BwrkEditArea& area, const QDRect& r) {
  if (area.platform_window() == nullptr || qd_rect_empty(r)) return;
  bp::InvalWindowRegion(area.platform_window(), bp::Region(global_rect(area, r)));
}

QDRect port_rect(const BwrkEditArea& area) {
  const bp::WindowRef w = area.platform_window();
  if (w == nullptr) return QDRect{0, 0, 0, 0};
  return QDRect{0, 0, clamp16(w->bounds.bottom - w->bounds.top),
                clamp16(w->bounds.right - w->bounds.left)};
}

void fill_rect(bp::Surface* surface, const QDRect& r, uint32_t rgb) {
  if (surface == nullptr || qd_rect_empty(r)) return;
  const int32_t width = r.right - r.left;
  const std::vector<uint32_t> row(size_t(width), 0xFF000000u | rgb);
  for (int32_t y = r.top; y < r.bottom; ++y)
    surface->Blit(row.data(), width * 4, r.left, y, width, 1);
}

}  // namespace

// --- The area --------------------------------------------------------------

BwrkEditArea::BwrkEditArea(const LongRect& bounds, canvas* c, bp::WindowRef w, bool panel_layout)
    : BwrkView(bounds) {
  document = c;
  window = w;
  live_areas().insert(this);
  register_window_edit_area(w, this);
  c->edit_area = this;
  c->view_layout.panel_layout = panel_layout ? 1 : 0;

  const int16_t* inset = kInsets[panel_layout ? 1 : 0];
  QDRect view = port_rect(*this);
  view.top = int16_t(view.top + inset[0]);
  view.left = int16_t(view.left + inset[1]);
  view.bottom = int16_t(view.bottom - (inset[2] + kScrollBarRoom));
  view.right = int16_t(view.right - (inset[3] + kScrollBarRoom));
  c->view_bounds = view;
  c->view_origin = LongPoint{int32_t((int64_t(view.left + view.right) * kOne) / 2),
                             int32_t((int64_t(view.top + view.bottom) * kOne) / 2)};
  c->picture_centre =
      LongPoint{int32_t((int64_t(c->width) * kOne) / 2), int32_t((int64_t(c->height) * kOne) / 2)};
  c->view_scale = kOne;
  c->view_layout.zoom_slider_value = 0;
  const int32_t identity[4] = {kOne, 0, 0, kOne};
  std::copy(identity, identity + 4, c->view_matrix);
  c->rotation = 0;
  EditAreaRecompute(*this, false);
}

BwrkEditArea::~BwrkEditArea() {
  // The delegates still attached (a dialog's, and those it was nested in)
  // forget the area instead of detaching from it later.
  for (IEventDelegate* d = event_delegate_; d != nullptr;) {
    IEventDelegate* next = d->previous_;
    d->edit_area_ = nullptr;
    d->previous_ = nullptr;
    d = next;
  }
  SetEventDelegate(nullptr);
  unregister_window_edit_area(platform_window(), this);
  if (current_edit_area() == this) set_current_edit_area(nullptr);
  if (document != nullptr && document->edit_area == this) document->edit_area = nullptr;
  live_areas().erase(this);
  std::vector<EditArea*>& open = Quarn::Brushwerk::Menus::menu_dispatch_globals().open_edit_areas;
  open.erase(std::remove(open.begin(), open.end(), static_cast<EditArea*>(this)), open.end());
}

void BwrkEditArea::Invalidate() {
  const LongRect& b = bounds_;
  inval_local(*this, QDRect{clamp16(b.top), clamp16(b.left), clamp16(b.bottom), clamp16(b.right)});
}

void BwrkEditArea::InvalidateRect(const LongRect& r) {
  invalidate_picture_rect(
      document, QDRect{clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)});
}

void BwrkEditArea::DrawBackground() {
  const BrushGhostLifted ghost(this);
  const canvas& c = doc(*this);
  const QDRect view = c.view_bounds;
  const QDRect pa = c.view_layout.picture_area;
  uint32_t rgb = surround_colour();
  std::vector<QDRect> strips;
  const auto add = [&](int16_t t, int16_t l, int16_t b, int16_t r) {
    if (t < b && l < r) strips.push_back(QDRect{t, l, b, r});
  };
  if (pa.left == view.left && pa.right == view.right && !qd_rect_empty(pa)) {
    add(view.top, view.left, pa.top, view.right);
    add(pa.bottom, view.left, view.bottom, view.right);
  } else if (pa.top == view.top && pa.bottom == view.bottom && !qd_rect_empty(pa)) {
    add(view.top, view.left, view.bottom, pa.left);
    add(view.top, pa.right, view.bottom, view.right);
  } else if (pa.top != 0 || pa.left != 0 || pa.bottom != 0 || pa.right != 0) {
    add(view.top, view.left, view.bottom, pa.left);
    add(view.top, pa.right, view.bottom, view.right);
    add(view.top, pa.left, pa.top, pa.right);
    add(pa.bottom, pa.left, view.bottom, pa.right);
  } else {
    strips.push_back(view);
  }
  for (const QDRect& s : strips) fill_rect(surface, s, rgb);
}

void BwrkEditArea::ScrollPixels(const QDRect& rect, int32_t dh, int32_t dv) {
  const bp::WindowRef w = platform_window();
  if (w == nullptr) return;
  // Clipped to the drawing rectangle, so the scroll bars, the panels and
  // the rulers keep their pixels.
  const QDRect r = qd_rect_intersect(rect, drawing);
  if (qd_rect_empty(r)) return;
  // The ghost stays under the pointer, not with the content.
  const BrushGhostLifted ghost(this);
  // What was waiting to be drawn travels with the content.
  w->update_region.offset(-dh, -dv);
  if (surface != nullptr) {
    // The source is read whole before the blit writes over it.
    const int32_t left = std::max<int32_t>(r.left, 0), top = std::max<int32_t>(r.top, 0);
    const int32_t right = std::min<int32_t>(r.right, surface->width());
    const int32_t bottom = std::min<int32_t>(r.bottom, surface->height());
    if (left < right && top < bottom) {
      const int32_t width = right - left, height = bottom - top;
      std::vector<uint32_t> copy(size_t(width) * size_t(height));
      for (int32_t y = 0; y < height; ++y)
        std::copy_n(surface->pixels() + size_t(top + y) * size_t(surface->width()) + size_t(left),
                    size_t(width), copy.data() + size_t(y) * size_t(width));
      surface->SetClip(r.left, r.top, r.right, r.bottom);
      surface->Blit(copy.data(), width * 4, left - dh, top - dv, width, height);
      surface->ClearClip();
    }
  }
  // The strip that opens: the rectangle less its moved copy.
  bp::Region exposed(global_rect(*this, r));
  exposed.subtract(bp::Region(global_rect(*this, qd_rect_offset(r, -dh, -dv))));
  if (!exposed.empty()) bp::InvalWindowRegion(w, exposed);
}

const std::vector<int32_t>& zoom_ladder() {
  static const std::vector<int32_t> ladder = [] {
    static constexpr int32_t ratios[17][2] = {{1, 20}, {1, 10}, {1, 4},  {1, 3},  {1, 2}, {2, 3},
                                              {3, 4},  {1, 1},  {3, 2},  {2, 1},  {4, 1}, {5, 1},
                                              {6, 1},  {8, 1},  {10, 1}, {12, 1}, {16, 1}};
    std::vector<int32_t> steps;
    for (const auto& r : ratios) steps.push_back(int32_t((int64_t(r[0]) << 16) / r[1]));
    return steps;
  }();
  return ladder;
}

const std::vector<int32_t>& BwrkEditArea::zoom_steps() {
  return zoom_ladder();
}

BwrkEditArea* AsBwrkEditArea(EditArea* record) {
  // Compared as records, so that a stale pointer is never followed.
  if (record == nullptr) return nullptr;
  for (BwrkEditArea* area : live_areas())
    if (static_cast<EditArea*>(area) == record) return area;
  return nullptr;
}

uint32_t surround_colour() {
  return surround_slot();
}
void set_surround_colour(uint32_t rgb) {
  surround_slot() = rgb & 0xFFFFFF;
}

bp::WindowRef GetViewWindow(const BwrkEditArea& area) {
  return area.platform_window();
}
canvas* GetEditAreaDocument(const BwrkEditArea& area) {
  return area.document;
}

// --- Conversions -------------------------------------------------------------

QDPoint EditAreaViewToPicture(const BwrkEditArea& a, QDPoint p) {
  return view_int_to_picture_int(doc(a).view_transform, p);
}
LongPoint EditAreaViewToPictureFx(const BwrkEditArea& a, QDPoint p) {
  return view_point_to_picture(doc(a).view_transform, p);
}
LongPoint EditAreaViewFxToPictureFx(const BwrkEditArea& a, LongPoint p) {
  return view_fixed_to_picture(doc(a).view_transform, p);
}
QDPoint EditAreaPictureToView(const BwrkEditArea& a, QDPoint p) {
  return picture_int_to_view_int(doc(a).view_transform, p);
}
LongPoint EditAreaPictureToViewFx(const BwrkEditArea& a, QDPoint p) {
  return picture_point_to_view(doc(a).view_transform, p);
}
QDPoint EditAreaPictureFxToView(const BwrkEditArea& a, LongPoint p) {
  return picture_fixed_to_view_int(doc(a).view_transform, p);
}
LongPoint EditAreaPictureFxToViewFx(const BwrkEditArea& a, LongPoint p) {
  return picture_fixed_to_view(doc(a).view_transform, p);
}
QDRect EditAreaViewRectToPicture(const BwrkEditArea& a, const QDRect& r) {
  return view_rect_to_picture(doc(a).view_transform, r);
}
QDRect EditAreaPictureRectToView(const BwrkEditArea& a, const QDRect& r) {
  return picture_rect_to_view(doc(a).view_transform, r);
}
RectCorners EditAreaPictureRectToViewCorners(const BwrkEditArea& a, const QDRect& r) {
  return picture_rect_corners_to_view(doc(a).view_transform, r);
}
QDRect EditAreaPictureRectToVisibleView(const BwrkEditArea& a, const QDRect* r) {
  const canvas& c = doc(a);
  const QDRect whole{0, 0, c.height, c.width};
  return qd_rect_intersect(picture_rect_to_view(c.view_transform, r != nullptr ? *r : whole),
                           c.view_bounds);
}
void EditAreaScaleByZoom(const BwrkEditArea& a, int16_t* x, int16_t* y) {
  const int64_t zoom = doc(a).view_scale;
  if (x != nullptr) *x = int16_t((*x * zoom + 32768) / 65536);
  if (y != nullptr) *y = int16_t((*y * zoom + 32768) / 65536);
}
int32_t EditAreaInverseZoom(const BwrkEditArea& a) {
  return canvas_inverse_zoom(&doc(a));
}
int32_t EditAreaPixelsPerViewPixel(const BwrkEditArea& a) {
  return canvas_pixels_per_view_pixel(&doc(a));
}

// --- Transform and scrolling ---------------------------------------------------

void EditAreaRecompute(BwrkEditArea& area, bool invalidate) {
  canvas& c = doc(area);
  ViewLayout& l = c.view_layout;
  const QDRect view = c.view_bounds;
  const int32_t vw = view_width(c), vh = view_height(c);
  c.view_width = vw;
  c.view_height = vh;

  // R1
  set_canvas_view_transform(&c);

  // R2: the extents hold 30000 while the picture is measured, so the
  // measure does not depend on the extents it makes.
  l.margin_h = vw * 4 / 5;
  l.margin_v = vh * 4 / 5;
  const IntRect measuring{0, 0, 30000, 30000};
  const IntRect measured = scroll_picture_rect(c, measuring);
  l.scroll_extents = IntRect{0, 0, (measured.right - measured.left) + 2 * l.margin_h,
                             (measured.bottom - measured.top) + 2 * l.margin_v};
  l.scroll_unit = int16_t(std::max(l.scroll_extents.bottom, l.scroll_extents.right) / 32767 + 1);

  // R3
  int32_t cv = 0, ch = 0;
  scroll_point(c, c.picture_centre, l.scroll_extents, &cv, &ch);
  IntRect vis{std::max(0, ch - vw / 2), std::max(0, cv - vh / 2), 0, 0};
  vis.bottom = vis.top + vh;
  vis.right = vis.left + vw;
  if (vis.bottom > l.scroll_extents.bottom) {
    vis.top -= vis.bottom - l.scroll_extents.bottom;
    vis.bottom = l.scroll_extents.bottom;
  }
  if (vis.right > l.scroll_extents.right) {
    vis.left -= vis.right - l.scroll_extents.right;
    vis.right = l.scroll_extents.right;
  }
  l.visible_rect = vis;

  // R4
  const IntRect pic = scroll_picture_rect(c, l.scroll_extents);
  int64_t side[4] = {int64_t(pic.top) - vis.top, int64_t(pic.left) - vis.left,
                     int64_t(pic.bottom) - vis.top, int64_t(pic.right) - vis.left};
  bool hit_v = false, hit_h = false;
  for (int i = 0; i < 4; ++i) {
    if (side[i] < -kLimit || side[i] > kLimit) (i % 2 == 0 ? hit_v : hit_h) = true;
    side[i] = std::clamp<int64_t>(side[i], -kLimit, kLimit);
  }
  if (l.panel_layout) {
    side[0] += kInsets[1][0];
    side[2] += kInsets[1][0];
    side[1] += kInsets[1][1];
    side[3] += kInsets[1][1];
  }
  QDRect area_rect{clamp16(side[0]), clamp16(side[1]), clamp16(side[2]), clamp16(side[3])};
  l.picture_area = qd_rect_intersect(area_rect, view);

  // R5: at reduced zoom the drawn picture's right and bottom edges land
  // where the point mapping puts the picture's edge.
  if (c.view_scale < kOne && c.rotation == 0) {
    QDRect& pa = l.picture_area;
    const QDPoint last =
        EditAreaPictureToView(area, QDPoint{int16_t(c.height - 1), int16_t(c.width - 1)});
    if (!hit_h && last.h > pa.left && last.h < pa.right)
      pa.right = EditAreaPictureToView(area, QDPoint{int16_t(c.height - 1), c.width}).h;
    if (!hit_v && last.v > pa.top && last.v < pa.bottom)
      pa.bottom = EditAreaPictureToView(area, QDPoint{c.height, int16_t(c.width - 1)}).v;
  }

  // R6
  l.marked_rect_in_view = qd_rect_empty(l.marked_rect)
                              ? QDRect{0, 0, 0, 0}
                              : EditAreaPictureRectToVisibleView(area, &l.marked_rect);

  // The hand tool's limits: the picture centres at which the visible
  // rectangle stays in the scroll space. A rotated view is left unlimited,
  // its scroll space being no axis-aligned box of picture points.
  if (c.rotation == 0 && c.view_scale > 0) {
    const auto picture_x = [&](int64_t h) {
      return int32_t(((h - l.scroll_extents.right / 2) << 32) / c.view_scale +
                     int64_t(c.width / 2) * kOne);
    };
    const auto picture_y = [&](int64_t v) {
      return int32_t(((v - l.scroll_extents.bottom / 2) << 32) / c.view_scale +
                     int64_t(c.height / 2) * kOne);
    };
    area.scroll_limits = IntRect{picture_x(vw / 2), picture_y(vh / 2),
                                 picture_x(l.scroll_extents.right - vw + vw / 2),
                                 picture_y(l.scroll_extents.bottom - vh + vh / 2)};
  } else {
    area.scroll_limits = IntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  }

  // The document's record of the view follows. Shown rulers lie over the
  // view's top and left edges, so the picture and its outlines are drawn
  // beside them.
  area.visible = view;
  area.drawing = view;
  if (c.ruler_settings != nullptr && c.ruler_settings->shown != 0) {
    area.drawing.top = int16_t(std::min<int32_t>(view.top + kRulerThickness, view.bottom));
    area.drawing.left = int16_t(std::min<int32_t>(view.left + kRulerThickness, view.right));
  }
  area.inverse_zoom = canvas_inverse_zoom(&c);

  if (invalidate) area.Invalidate();
}

void EditAreaUpdateTransform(BwrkEditArea& area) {
  EditAreaRecompute(area, false);
  area.Invalidate();
}

void EditAreaScrollBy(BwrkEditArea& area, int32_t dh, int32_t dv, bool clamp) {
  canvas& c = doc(area);
  const ViewLayout& l = c.view_layout;
  if (clamp) {
    if (l.visible_rect.top + dv < 0) dv = -l.visible_rect.top;
    if (l.visible_rect.bottom + dv > l.scroll_extents.bottom)
      dv = l.scroll_extents.bottom - l.visible_rect.bottom;
    if (l.visible_rect.left + dh < 0) dh = -l.visible_rect.left;
    if (l.visible_rect.right + dh > l.scroll_extents.right)
      dh = l.scroll_extents.right - l.visible_rect.right;
  }
  if (dh == 0 && dv == 0) return;
  if (dh >= kLimit || dh < -kLimit || dv >= kLimit || dv < -kLimit) return;

  const fixed_xform& m = c.view_transform.to_picture;
  const int64_t fh = int64_t(dh) * kOne, fv = int64_t(dv) * kOne;
  const int64_t px = (m.a * fh + m.c * fv) / 65536;
  const int64_t py = (m.b * fh + m.d * fv) / 65536;
  const int64_t new_h = ((int64_t(c.picture_centre.x) + 0x8000) >> 16) + ((px + 0x8000) >> 16);
  const int64_t new_v = ((int64_t(c.picture_centre.y) + 0x8000) >> 16) + ((py + 0x8000) >> 16);
  if (new_h < -kLimit || new_h > kLimit || new_v < -kLimit || new_v > kLimit) return;

  c.picture_centre.x = int32_t(c.picture_centre.x + px);
  c.picture_centre.y = int32_t(c.picture_centre.y + py);
  // A current layer or the tracing paper over the grid draws outside the
  // picture area, so the whole view moves.
  const QDRect old_area =
      has_current_layer(&c) || (tracing_paper_shown() && grid_settings().shown != 0)
          ? c.view_bounds
          : l.picture_area;
  EditAreaRecompute(area, false);

  if (std::abs(dv) < view_height(c) && std::abs(dh) < view_width(c)) {
    QDRect moved = qd_rect_union(l.picture_area, old_area);
    moved = QDRect{int16_t(moved.top - 1), int16_t(moved.left - 1), int16_t(moved.bottom + 1),
                   int16_t(moved.right + 1)};
    area.ScrollPixels(moved, dh, dv);
  } else {
    inval_local(area, c.view_bounds);
  }
}

void EditAreaScrollByUnits(BwrkEditArea& area, int32_t units_h, int32_t units_v) {
  const int32_t unit = doc(area).view_layout.scroll_unit;
  EditAreaScrollBy(area, -units_h * unit, -units_v * unit, true);
  area.DrawBackground();
  view_updates_pending();
  EditAreaDrawRulers(area);
}

void EditAreaDrawRulers(BwrkEditArea& area) {
  draw_ruler_origin(&area);
}

int32_t EditAreaNextZoomStep(BwrkEditArea& area, bool zoom_in) {
  const int32_t z = doc(area).view_scale;
  const std::vector<int32_t>& steps = area.zoom_steps();
  int32_t next = z;
  if (zoom_in) {
    for (int32_t s : steps)
      if (s > z + 8) {
        next = s;
        break;
      }
    return std::min(next, 16 * kOne);
  }
  for (int32_t s : steps)
    if (s < z - 8) next = s;
  return std::max(next, kOne / 100);
}

// --- Other operations ----------------------------------------------------------

void UpdateDocWindowTitle(BwrkEditArea& area) {
  if (area.document == nullptr || window_titles_suppressed()) return;
  const TVXStringUTF8 title = picture_window_title(area.document);
  if (area.platform_window() != nullptr && title.UTF8CString() != nullptr)
    area.platform_window()->title = title.UTF8CString();
  window_title_changed(area.document, title);
}

void InvalidateViewRect(BwrkEditArea& area, const QDRect& rect) {
  const LongRect& b = *area.GetBounds();
  inval_local(area, qd_rect_intersect(rect, QDRect{clamp16(b.top), clamp16(b.left),
                                                   clamp16(b.bottom), clamp16(b.right)}));
}

int16_t EditAreaDisplayIndex(const BwrkEditArea& area) {
  const bp::WindowRef w = area.platform_window();
  if (w == nullptr) return 0;
  const QDShortRect r{clamp16(w->bounds.top), clamp16(w->bounds.left), clamp16(w->bounds.bottom),
                      clamp16(w->bounds.right)};
  return int16_t(GetScreenGeometry().DisplayIndexForRect(r));
}

bool EditAreaCheckDisplay(BwrkEditArea& area) {
  auto managed_display = doc_window_colour_management_services().managed_display;
  int32_t made_for = 0;
  if (area.document == nullptr || managed_display == nullptr ||
      !managed_display(area.document, &made_for))
    return false;
  if (made_for == EditAreaDisplayIndex(area)) return false;
  // The picture was drawn for the other display's profile.
  area.Invalidate();
  return true;
}

LegacySlider* EditAreaZoomDisplay(const BwrkEditArea& area) {
  if (area.document == nullptr || area.document->view_layout.panel_layout != 0) return nullptr;
  const BwrkDocWindow* w = FindViewDocWindow(area);
  return w != nullptr ? GetZoomSliderControl(w->scaleSlider) : nullptr;
}

bool EditAreaShowContextMenu(BwrkEditArea& area, const DocEventContext& context) {
  if (area.document == nullptr || area.document->view_layout.panel_layout != 0 ||
      IsFeatureEnabled("NoContextMenus"))
    return false;
  // The menus themselves (one per tool, with their items) belong to the
  // tool context menus' owner; until it binds the entry point a context
  // click shows nothing.
  const bp::EventRecord local = DocEventToEventRecord(context, true);
  namespace menus = Quarn::Brushwerk::Menus;
  menus::EntryArguments arguments;
  arguments.numbers = {get_current_tool_id(), local.h, local.v, int32_t(local.modifiers),
                       int32_t(local.when)};
  arguments.document = area.document;
  return menus::run_named_entry_point(kToolContextMenuEntry, arguments).has_value();
}

bool EditAreaSampleClick(BwrkEditArea& area, const DocEventContext& context) {
  const QDRect port = port_rect(area);
  if (context.where.h < port.left || context.where.v < port.top ||
      context.where.h >= port.right - kScrollBarRoom ||
      context.where.v >= port.bottom - kScrollBarRoom)
    return true;
  constexpr uint32_t kCompared =
      bp::kModifierCommand | bp::kModifierShift | bp::kModifierOption | bp::kModifierControl;
  const uint32_t mods = context.modifiers & kCompared;
  const bool option_alone = mods == bp::kModifierOption;
  bool sample = false;
  switch (get_current_tool_id()) {
    case tools::kDropperTool:
      sample = true;
      break;
    case tools::kShapeRectTool:
    case tools::kShapeOvalTool:
    case tools::kTextTool:
    case tools::kFillTool:
      sample = option_alone || mods == bp::kModifierCommand;
      break;
    case tools::kCropTool:
      sample = option_alone;
      break;
    case tools::kFloaterAdjusterTool:
      sample = mods == (bp::kModifierOption | bp::kModifierShift);
      break;
    case tools::kBrushTool:
      // The variant record has no byte that turns the sampling off; the
      // mode code alone decides.
      sample = option_alone && current_brush_mode_code() != 5;
      break;
    default:
      break;
  }
  if (!sample) return true;
  if (const auto sample_at = brush_tool_colour_services().sample_colour_at_event)
    sample_at(&context, false);
  return false;
}

void reset_edit_areas_for_tests() {
  const std::set<BwrkEditArea*> left = live_areas();
  for (BwrkEditArea* area : left) delete area;
  surround_slot() = 0x606060;
  bw::seams::clear<DocWindowColourManagementServices>();
}
