#include "app/document/selectionops/PathAdjusterTracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/PathAdjuster.h"
#include "app/document/selectionops/PressTracking.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace path_adjuster_tracking {
namespace {

namespace bp = bw::platform;

LongPoint to_picture(EditArea* view, LongPoint view_point) {
  return edit_area_view_to_picture_fx(*view, view_point);
}

// Where a pointer dragging or transforming the friskets is: on a guide
// near it when the guides snap.
LongPoint tracked_point(EditArea* view, LongPoint view_point) {
  LongPoint p = to_picture(view, view_point);
  snap_point_to_guides(view->document, &p);
  return p;
}

void report_box(const QDRect& r) {
  selection_info_changed(InfoRect{r.top, r.left, r.bottom, r.right}, true);
}

// The whole picture pixels a 16.16 box covers.
QDRect pixel_rect(const int32_t (&b)[4]) {
  auto c16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
  return QDRect{c16(b[1] >> 16), c16(b[0] >> 16), c16((int64_t(b[3]) + 0xFFFF) >> 16),
                c16((int64_t(b[2]) + 0xFFFF) >> 16)};
}

enum class Gesture { kScale, kRotate, kSkew };

// The box's corners as the gesture would leave them; only drawn, so the
// arithmetic is plain doubles.
void gesture_corners(Gesture g, int16_t handle, const int32_t (&b)[4], LongPoint start,
                     LongPoint pointer, bool uniform, std::array<LongPoint, 4>& out) {
  const double l = b[0], t = b[1], r = b[2], bt = b[3];
  double x[4] = {l, r, r, l}, y[4] = {t, t, bt, bt};
  const double px = pointer.x, py = pointer.y, sx0 = start.x, sy0 = start.y;
  if (g == Gesture::kScale) {
    const double ax[8] = {r, r, r, l, l, l, l, l}, ay[8] = {bt, t, t, t, t, t, bt, bt};
    static constexpr bool kMovesX[8] = {true, true, true, false, true, true, true, false};
    static constexpr bool kMovesY[8] = {true, false, true, true, true, false, true, true};
    double sx = 1, sy = 1;
    if (kMovesX[handle] && sx0 != ax[handle]) sx = (px - ax[handle]) / (sx0 - ax[handle]);
    if (kMovesY[handle] && sy0 != ay[handle]) sy = (py - ay[handle]) / (sy0 - ay[handle]);
    if (uniform && handle % 2 == 0) {
      if (r - l > bt - t)
        sy = std::copysign(std::fabs(sx), sy);
      else
        sx = std::copysign(std::fabs(sy), sx);
    }
    for (int i = 0; i < 4; ++i) {
      x[i] = ax[handle] + (x[i] - ax[handle]) * sx;
      y[i] = ay[handle] + (y[i] - ay[handle]) * sy;
    }
  } else if (g == Gesture::kRotate) {
    const double cx = (l + r) / 2, cy = (t + bt) / 2;
    const double a = std::atan2(px - cx, py - cy) - std::atan2(sx0 - cx, sy0 - cy);
    const double c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
      const double dx = x[i] - cx, dy = y[i] - cy;
      x[i] = cx + dx * c + dy * s;
      y[i] = cy - dx * s + dy * c;
    }
  } else {
    const bool horizontal = handle == 3 || handle == 7;
    const double anchor = handle == 3 ? t : handle == 7 ? bt : handle == 1 ? r : l;
    const double d = horizontal ? sy0 - anchor : sx0 - anchor;
    if (d != 0) {
      const double kx = (px - sx0) / d, ky = (py - sy0) / d;
      for (int i = 0; i < 4; ++i) {
        const double along = horizontal ? y[i] - anchor : x[i] - anchor;
        x[i] += kx * along;
        y[i] += ky * along;
      }
    }
  }
  for (size_t i = 0; i < 4; ++i)
    out[i] = {int32_t(std::clamp(std::lround(x[i]), long(INT32_MIN), long(INT32_MAX))),
              int32_t(std::clamp(std::lround(y[i]), long(INT32_MIN), long(INT32_MAX)))};
}

bool track_handle(EditArea* view, const AdjusterPress& press, int16_t handle) {
  canvas* c = view->document;
  const bool command = (press.modifiers & bp::kModifierCommand) != 0;
  const bool uniform = (press.modifiers & bp::kModifierShift) != 0;
  const Gesture g =
      !command ? Gesture::kScale : (handle % 2 == 0 ? Gesture::kRotate : Gesture::kSkew);
  if (g == Gesture::kScale)
    set_document_cursor(scale_handle_cursor(handle));
  else if (g == Gesture::kRotate)
    set_document_cursor(kCursorRotateFriskets);
  else
    set_document_cursor(handle == 1 || handle == 5 ? kCursorSkewSides : kCursorSkewTopBottom);
  int32_t box[4];
  if (!active_frisket_box(c, box)) return false;
  const LongPoint start = to_picture(view, press.view_point);
  PointerTrack track(press);
  std::optional<std::array<LongPoint, 4>> shown;
  LongPoint now{};
  while (track.next(&now)) {
    std::array<LongPoint, 4> corners{};
    gesture_corners(g, handle, box, start, tracked_point(view, now), uniform, corners);
    if (shown) draw_polygon_outline(view, shown->data(), 4);
    draw_polygon_outline(view, corners.data(), 4);
    shown = corners;
    int32_t moved[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const LongPoint& q : corners) {
      moved[0] = std::min(moved[0], q.x);
      moved[1] = std::min(moved[1], q.y);
      moved[2] = std::max(moved[2], q.x);
      moved[3] = std::max(moved[3], q.y);
    }
    report_box(pixel_rect(moved));
  }
  if (shown) draw_polygon_outline(view, shown->data(), 4);
  const LongPoint end = tracked_point(view, track.release());
  show_frisket_outlines(view, false);
  bool changed = false;
  if (g == Gesture::kScale)
    changed = scale_active_friskets(c, handle, start, end, uniform);
  else if (g == Gesture::kRotate)
    changed = rotate_active_friskets(c, start, end);
  else
    changed = skew_active_friskets(c, handle, start, end);
  show_frisket_outlines(view, true);
  set_document_cursor(kArrowCursor);
  return changed;
}

// The active friskets follow the pointer as a grey frame of their box and
// move once, at the release; a release where the press was moves nothing.
bool track_move(EditArea* view, const AdjusterPress& press) {
  canvas* c = view->document;
  const bool duplicate = (press.modifiers & bp::kModifierOption) != 0;
  set_document_cursor(duplicate ? kCursorDuplicateFriskets : kCursorMoveFriskets);
  if (duplicate) duplicate_active_friskets(&c->friskets);
  int32_t box[4];
  if (!active_frisket_box(c, box)) {
    set_document_cursor(kArrowCursor);
    return duplicate;
  }
  const QDRect frame = pixel_rect(box);
  const LongPoint start = to_picture(view, press.view_point);
  auto offset = [&](LongPoint view_point) {
    const LongPoint p = tracked_point(view, view_point);
    return LongPoint{p.x - start.x, p.y - start.y};
  };
  // The view does not move during the drag: a pointer's global place is its
  // view place moved as the press's was.
  const LongPoint to_global{press.global_point.x - press.view_point.x,
                            press.global_point.y - press.view_point.y};
  auto over_list = [&](LongPoint view_point) {
    return point_over_selection_list(
        LongPoint{view_point.x + to_global.x, view_point.y + to_global.y});
  };
  PointerTrack track(press);
  LongPoint shown{0, 0};
  // Over the selections list the list is framed instead of the friskets.
  bool framed_list = false;
  draw_rect_outline_offset(view, frame, 0, 0, bp::kGreyPattern);
  LongPoint now{};
  while (track.next(&now)) {
    if (over_list(now) != framed_list) {
      framed_list = !framed_list;
      // Entering the list takes the friskets' frame away, leaving brings it
      // back.
      draw_rect_outline_offset(view, frame, shown.x, shown.y, bp::kGreyPattern);
      frame_selection_list(framed_list);
    }
    if (framed_list) continue;
    const LongPoint d = offset(now);
    if (d.x == shown.x && d.y == shown.y) continue;
    draw_rect_outline_offset(view, frame, shown.x, shown.y, bp::kGreyPattern);
    draw_rect_outline_offset(view, frame, d.x, d.y, bp::kGreyPattern);
    shown = d;
    const int32_t moved[4] = {box[0] + d.x, box[1] + d.y, box[2] + d.x, box[3] + d.y};
    report_box(pixel_rect(moved));
  }
  const LongPoint release = track.release();
  if (framed_list)
    frame_selection_list(false);
  else
    draw_rect_outline_offset(view, frame, shown.x, shown.y, bp::kGreyPattern);
  if (framed_list || over_list(release)) {
    // Dropped onto the selections list: the friskets stay where they were
    // and are offered to the library under a name.
    set_document_cursor(kArrowCursor);
    save_selection_to_library();
    return true;
  }
  show_frisket_outlines(view, false);
  const bool moved = move_active_friskets(c, offset(release), true);
  show_frisket_outlines(view, true);
  set_document_cursor(kArrowCursor);
  return moved || duplicate;
}

// A rubber band from the press to the pointer, in whole picture pixels.
bool track_band(EditArea* view, const AdjusterPress& press, bool extend) {
  canvas* c = view->document;
  const LongPoint start = to_picture(view, press.view_point);
  auto band = [&](LongPoint view_point) {
    const LongPoint p = to_picture(view, view_point);
    auto c16 = [](int32_t v) { return int16_t(std::clamp(v >> 16, -32767, 32767)); };
    return QDRect{c16(std::min(start.y, p.y)), c16(std::min(start.x, p.x)),
                  c16(std::max(start.y, p.y)), c16(std::max(start.x, p.x))};
  };
  PointerTrack track(press);
  std::optional<QDRect> shown;
  LongPoint now{};
  while (track.next(&now)) {
    const QDRect r = band(now);
    if (shown) draw_rect_outline_offset(view, *shown, 0, 0);
    draw_rect_outline_offset(view, r, 0, 0);
    shown = r;
  }
  if (shown) draw_rect_outline_offset(view, *shown, 0, 0);
  show_frisket_outlines(view, false);
  const bool picked = pick_friskets_in_rect(c, band(track.release()), extend);
  show_frisket_outlines(view, true);
  return picked;
}

// The marquee dragged by a press inside the selection.
bool track_marquee(EditArea* view, const AdjusterPress& press) {
  PointerTrack track(press);
  std::vector<LongPoint> pointer;
  LongPoint now{};
  while (track.next(&now)) pointer.push_back(now);
  pointer.push_back(track.release());
  return drag_marquee(view, press.view_point, pointer);
}

}  // namespace
}  // namespace path_adjuster_tracking

int16_t scale_handle_cursor(int16_t handle) {
  static constexpr int16_t kCursors[8] = {117, 118, 120, 119, 121, 118, 116, 119};
  return handle >= 0 && handle < 8 ? kCursors[handle] : kArrowCursor;
}

using namespace path_adjuster_tracking;

bool path_adjuster_press(EditArea* view, const AdjusterPress& press, bool handles) {
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  const LongPoint point = to_picture(view, press.view_point);
  const bool shift = (press.modifiers & bp::kModifierShift) != 0;
  if (list_is_empty(&c->friskets)) {
    const QDPoint pixel{int16_t(std::clamp(point.y >> 16, -32767, 32767)),
                        int16_t(std::clamp(point.x >> 16, -32767, 32767))};
    if (!point_in_selection(c, pixel, nullptr)) return false;
    return track_marquee(view, press);
  }
  if (handles && frisket_handles_shown()) {
    const int16_t handle = hit_frisket_handle(view, point);
    if (handle >= 0) return track_handle(view, press, handle);
  }
  frisket* hit = frisket_under_click(c, point, view->inverse_zoom);
  const bool keep = hit != nullptr && (hit->flags & kFrisketActive) != 0 && !shift;
  if (!keep) show_frisket_outlines(view, false);
  if (hit == nullptr) {
    // Without Shift a click on nothing first drops the picking.
    if (!shift) pick_friskets_at(c, point, view->inverse_zoom, false);
    return track_band(view, press, shift) || !shift;
  }
  if (!keep) {
    pick_friskets_at(c, point, view->inverse_zoom, shift);
    show_frisket_outlines(view, true);
  }
  if (shift) return true;
  track_move(view, press);
  return true;
}
