#include "app/document/selection/FrisketDisplay.h"

#include <algorithm>
#include <climits>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/surface.h"
#include "rip/LongRects.h"

namespace {

constexpr int32_t kFeatherSource = 257;
constexpr int32_t kDrawModeSource = 223;
// Points closer than 5 view pixels to the last one drawn add nothing a
// dragged outline needs, and dense paths would flicker.
constexpr int64_t kSkipDistanceSquared = 24;

struct DisplayState {
  bool handles_shown = false;
};

DisplayState& display_state() {
  static DisplayState state;
  return state;
}

bool shows_canvas(const EditArea* view) {
  return view != nullptr && view->document != nullptr;
}

// The surface clipped to the area's drawing rectangle, or null when the area
// draws nowhere.
bw::platform::Surface* clipped_surface(const EditArea* view) {
  if (!shows_canvas(view) || view->surface == nullptr) return nullptr;
  const QDRect& d = view->drawing;
  view->surface->SetClip(d.left, d.top, d.right, d.bottom);
  return view->surface;
}

LongPoint to_view(const EditArea* view, LongPoint picture_fx) {
  return edit_area_picture_fx_to_view(*view, picture_fx);
}

// The view-pixel box of a 16.16 picture box's four corners.
IntRect view_box(const EditArea* view, const int32_t (&b)[4]) {
  const LongPoint corners[4] = {to_view(view, {b[0], b[1]}), to_view(view, {b[2], b[1]}),
                                to_view(view, {b[0], b[3]}), to_view(view, {b[2], b[3]})};
  IntRect r;
  bounding_rect_of_points(corners, &r);
  return r;
}

QDRect clamp_rect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  auto c16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
  return QDRect{c16(top), c16(left), c16(bottom), c16(right)};
}

// From a up to z, z left out: joined segments then invert every shared
// vertex once, where drawing both ends would erase it again.
void xor_segment(bw::platform::Surface* s, LongPoint a, LongPoint z,
                 const uint8_t (&pattern)[8] = bw::platform::kBlackPattern) {
  if (a.x == z.x && a.y == z.y) return;
  s->XorLine(a.x, a.y, z.x, z.y, pattern);
  s->XorLine(z.x, z.y, z.x, z.y, pattern);
}

frisket* invert_handles(frisket* f, void* context) {
  auto* view = static_cast<EditArea*>(context);
  if (compute_frisket_bounds(f)) return f;
  QDPoint points[8];
  frisket_handle_points(view_box(view, f->bounds), points);
  bw::platform::Surface* s = view->surface;
  for (const QDPoint& p : points) s->InvertRect(p.h - 2, p.v - 2, p.h + 3, p.v + 3);
  return f;
}

void xor_path(EditArea* view, bw::platform::Surface* s, const frisket* f, int32_t dx, int32_t dy) {
  if (f->points.size() >= 2) {
    auto at = [&](size_t i) {
      return to_view(view, LongPoint{f->points[i].x + dx, f->points[i].y + dy});
    };
    LongPoint last = at(0);
    const size_t closing = f->points.size() - 1;
    for (size_t i = 1; i <= closing; ++i) {
      const LongPoint p = at(i);
      const int64_t ex = int64_t(p.x) - last.x, ey = int64_t(p.y) - last.y;
      if (i != closing && ex * ex + ey * ey <= kSkipDistanceSquared) continue;
      xor_segment(s, last, p);
      last = p;
    }
  }
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    xor_path(view, s, frisket_of(l), dx, dy);
}

void xor_selected(EditArea* view, bw::platform::Surface* s, ListLinks* list, int32_t dx, int32_t dy,
                  bool inside_selected) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* f = frisket_of(l);
    const bool selected = inside_selected || (f->flags & kFrisketSelected) != 0;
    if (f->group != 0) {
      xor_selected(view, s, &f->children, dx, dy, selected);
    } else if (selected) {
      xor_path(view, s, f, dx, dy);
    }
  }
}

canvas* current_view_document(EditArea** view) {
  canvas* document = get_current_picture();
  *view = document != nullptr ? document->edit_area : nullptr;
  return document;
}

frisket* invalidate_one(frisket* f, void*) {
  invalidate_frisket_area(f);
  return f;
}

int first_active_feather(frisket* f, int32_t, int16_t, void* context) {
  if ((f->flags & kFrisketActive) == 0) return 1;
  *static_cast<int32_t*>(context) = f->feather_radius;
  return 0;
}

}  // namespace

void update_mask_from_friskets(canvas* document) {
  if (document == nullptr) return;
  EditArea* view = document->edit_area;
  const QDRect marquee = document->marquee_rect;
  if (document->marquee_shown != 0) {
    clear_mask_rect(document, marquee);
    document->marquee_shown = 0;
    if (shows_canvas(view)) {
      const QDRect v = picture_rect_to_view(document->view_transform, marquee);
      const QDRect grown{int16_t(v.top - 1), int16_t(v.left - 1), int16_t(v.bottom + 1),
                         int16_t(v.right + 1)};
      view_invalidated(view, &grown, false);
    }
  } else if (document->frisket_outlines_shown != 0) {
    clear_mask_rect(document, marquee);
    document->marquee_shown = 0;
    document->frisket_outlines_shown = 0;
    if (shows_canvas(view)) view_invalidated(view, nullptr, false);
  }
  invalidate_picture_rect(document, document->marquee_rect);
  render_friskets_to_mask(document, &document->friskets);
  // The ants follow the traced outline of the mask, not the friskets: a
  // moved or transformed selection would show its marquee where it was.
  update_marquee_bounds(document, nullptr);
  document->marquee_shown = 1;
  document->frisket_outlines_shown = 0;
  mark_document_changed(document);
  invalidate_picture_rect(document, document->marquee_rect);
  set_document_cursor(kArrowCursor);

  if (list_is_empty(&document->friskets) && document->selection_draw_mode != 0)
    apply_frisket_draw_mode(document, 0);
  int32_t feather = 0;
  walk_frisket_rows(document, &first_active_feather, 0, &feather);
  set_layer_data_source(kFeatherSource, feather);
  set_layer_data_source(kDrawModeSource, document->selection_draw_mode);
  update_selection_info(false);
}

void frisket_handle_points(const IntRect& box, QDPoint (&points)[8]) {
  const int32_t middle = (box.top + box.bottom) / 2, centre = (box.left + box.right) / 2;
  const int32_t xy[8][2] = {{box.left, box.top},  {box.left, middle},      {box.left, box.bottom},
                            {centre, box.bottom}, {box.right, box.bottom}, {box.right, middle},
                            {box.right, box.top}, {centre, box.top}};
  for (int i = 0; i < 8; ++i) {
    points[i] = QDPoint{int16_t(std::clamp<int32_t>(xy[i][1], INT16_MIN, INT16_MAX)),
                        int16_t(std::clamp<int32_t>(xy[i][0], INT16_MIN, INT16_MAX))};
  }
}

void show_frisket_outlines(EditArea* view, bool shown) {
  DisplayState& state = display_state();
  if (state.handles_shown == shown) return;
  draw_frisket_handles(view);
  state.handles_shown = shown;
}

bool frisket_handles_shown() {
  return display_state().handles_shown;
}

void forget_frisket_handles_shown() {
  display_state().handles_shown = false;
}

void draw_frisket_handles(EditArea* view) {
  if (clipped_surface(view) == nullptr) return;
  for_each_frisket(&invert_handles, true, view);
  view->surface->ClearClip();
}

void draw_frisket_outlines_offset(EditArea* view, ListLinks* list, int32_t dx, int32_t dy) {
  bw::platform::Surface* s = clipped_surface(view);
  if (s == nullptr || list == nullptr || list->next == nullptr) return;
  xor_selected(view, s, list, dx, dy, false);
  s->ClearClip();
}

void draw_rect_outline_offset(EditArea* view, const QDRect& rect, int32_t dx, int32_t dy) {
  draw_rect_outline_offset(view, rect, dx, dy, bw::platform::kBlackPattern);
}

void draw_rect_outline_offset(EditArea* view, const QDRect& rect, int32_t dx, int32_t dy,
                              const uint8_t (&pattern)[8]) {
  bw::platform::Surface* s = clipped_surface(view);
  if (s == nullptr) return;
  const int32_t l = int32_t(rect.left) * 65536 + dx, t = int32_t(rect.top) * 65536 + dy;
  const int32_t r = int32_t(rect.right) * 65536 + dx, b = int32_t(rect.bottom) * 65536 + dy;
  const LongPoint corners[5] = {to_view(view, {l, t}), to_view(view, {r, t}), to_view(view, {r, b}),
                                to_view(view, {l, b}), to_view(view, {l, t})};
  for (int i = 0; i < 4; ++i) xor_segment(s, corners[i], corners[i + 1], pattern);
  s->ClearClip();
}

void draw_polygon_outline(EditArea* view, const LongPoint* points, int32_t count) {
  bw::platform::Surface* s = clipped_surface(view);
  if (s == nullptr || count < 2) return;
  for (int32_t i = 0; i < count; ++i)
    xor_segment(s, to_view(view, points[i]), to_view(view, points[(i + 1) % count]),
                bw::platform::kGreyPattern);
  s->ClearClip();
}

bool frisket_view_rect(const EditArea* view, frisket* f, QDRect* out) {
  if (!shows_canvas(view) || f == nullptr) return false;
  if (compute_frisket_bounds(f)) return false;
  const IntRect v = view_box(view, f->bounds);
  *out = clamp_rect(int64_t(v.left) - 5, int64_t(v.top) - 5, int64_t(v.right) + 1 + 5,
                    int64_t(v.bottom) + 1 + 5);
  return true;
}

void invalidate_frisket_area(frisket* f) {
  EditArea* view = nullptr;
  current_view_document(&view);
  QDRect r;
  if (frisket_view_rect(view, f, &r)) view_invalidated(view, &r, false);
}

void invalidate_active_frisket_areas() {
  for_each_frisket(&invalidate_one, true, nullptr);
}

void invalidate_unselected_frisket_areas(canvas* document) {
  if (document == nullptr || document->friskets.next == nullptr) return;
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next)
    if ((frisket_of(l)->flags & kFrisketSelected) == 0) invalidate_frisket_area(frisket_of(l));
}

void invalidate_fixed_rect(EditArea* view, const IntRect& picture_fx) {
  if (!shows_canvas(view)) return;
  const int32_t b[4] = {picture_fx.left, picture_fx.top, picture_fx.right, picture_fx.bottom};
  const IntRect v = view_box(view, b);
  const QDRect r = clamp_rect(int64_t(v.left) - 1, int64_t(v.top) - 1, int64_t(v.right) + 1,
                              int64_t(v.bottom) + 1);
  view_invalidated(view, &r, false);
  // Dynamic layers render from the pixels under them, so they draw again
  // over every picture pixel the rectangle touches.
  if (const auto dynamic = document_plugin_host_services().invalidate_dynamic_layers_in_rect) {
    constexpr int64_t kPixel = 65536;
    const auto floor_px = [](int32_t v) { return int64_t(v) >> 16; };
    const auto ceil_px = [](int32_t v) { return (int64_t(v) + kPixel - 1) >> 16; };
    dynamic(view->document, clamp_rect(floor_px(picture_fx.left), floor_px(picture_fx.top),
                                       ceil_px(picture_fx.right), ceil_px(picture_fx.bottom)));
  }
}

int16_t frisket_draw_mode_cell(int32_t x) {
  return int16_t(std::clamp<int64_t>((int64_t(x) - 1) / kDrawModeCellWidth, 0, 2));
}

int16_t choose_frisket_draw_mode(EditArea* view, const std::vector<int32_t>& pointer_x) {
  canvas* document = shows_canvas(view) ? view->document : get_current_picture();
  int16_t cell = document != nullptr ? int16_t(std::clamp<int>(document->selection_draw_mode, 0, 2))
                                     : int16_t(0);
  for (int32_t x : pointer_x) cell = frisket_draw_mode_cell(x);
  if (document != nullptr) apply_frisket_draw_mode(document, cell);
  return cell;
}

void reset_frisket_display_for_tests() {
  display_state() = DisplayState{};
}
