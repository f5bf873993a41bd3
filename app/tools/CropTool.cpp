#include "app/tools/CropTool.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "app/document/model/Picture.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/Rulers.h"
#include "app/selection/RectSelection.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/SelectionTools.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolInfo.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Tools {
namespace crop_tool_detail {

// The numbered data sources the tool publishes.
constexpr int32_t kSourceAspect = 124;
constexpr int32_t kSourceRatioHeight = 125;
constexpr int32_t kSourceRatioWidth = 126;
constexpr int32_t kSourceRectBottom = 127;
constexpr int32_t kSourceRectHeight = 128;
constexpr int32_t kSourceRectLeft = 129;
constexpr int32_t kSourceRectRight = 130;
constexpr int32_t kSourceRectTop = 131;
constexpr int32_t kSourceRectWidth = 132;

constexpr int32_t kHandleToleranceViewPixels = 4;
constexpr int16_t kCropCursor = 2;

struct CropState {
  CropSettings settings;
  std::unordered_map<const canvas*, QDRect> rects;
};

CropState& state() {
  static CropState s;
  return s;
}

void forget_document(canvas* document) {
  state().rects.erase(document);
}

void watch_documents() {
  document_released.connect(&forget_document);
}

int32_t to_fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

void recompute_aspect(CropSettings& s) {
  s.aspect = s.ratio_height == 0.0 ? 1.0 : s.ratio_width / s.ratio_height;
}

void publish_rect(const QDRect& r) {
  notify_data_source(kSourceRectWidth, r.right - r.left, true);
  notify_data_source(kSourceRectHeight, r.bottom - r.top, true);
  notify_data_source(kSourceRectLeft, r.left, true);
  notify_data_source(kSourceRectTop, r.top, true);
  notify_data_source(kSourceRectRight, r.right, true);
  notify_data_source(kSourceRectBottom, r.bottom, true);
  update_info_for_selection_tools(InfoRect{r.top, r.left, r.bottom, r.right}, true);
}

bool empty(const QDRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// The view point in whole picture pixels: onto the grid when it is shown
// and snapped to, else onto the guides when the document snaps to them.
QDPoint snapped_picture_point(const canvas* c, const EditArea* view, LongPoint view_point) {
  LongPoint p = view != nullptr
                    ? edit_area_view_to_picture_fx(*view, view_point)
                    : view_fixed_to_picture(c->view_transform,
                                            LongPoint{view_point.x * 65536, view_point.y * 65536});
  int32_t x = p.x, y = p.y;
  if (snap_point_to_grid(&x, &y)) {
    p = LongPoint{x + 0x8000, y + 0x8000};
  } else {
    snap_point_to_guides(c, &p);
  }
  return QDPoint{int16_t(std::clamp(p.y >> 16, -32767, 32767)),
                 int16_t(std::clamp(p.x >> 16, -32767, 32767))};
}

EditArea* view_of(const DocEventContext& event) {
  if (event.view != nullptr) return event.view;
  return event.document != nullptr ? event.document->edit_area : nullptr;
}

// The crop tool always works on the canvas.
void drop_selection_and_layer(canvas* c) {
  deselect_document(c);
  deselect_layer(c, false);
}

}  // namespace crop_tool_detail

using namespace crop_tool_detail;

const CropSettings& crop_settings() {
  return state().settings;
}

void set_crop_constrain(bool on) {
  state().settings.constrain = on;
  notify_data_source_state(kSourceAspect, on, true);
}

void set_crop_ratio_width(int32_t fixed_16_16) {
  CropSettings& s = state().settings;
  s.ratio_width = fixed_16_16 / 65536.0;
  recompute_aspect(s);
  notify_data_source(kSourceRatioWidth, fixed_16_16, true);
}

void set_crop_ratio_height(int32_t fixed_16_16) {
  CropSettings& s = state().settings;
  s.ratio_height = fixed_16_16 / 65536.0;
  recompute_aspect(s);
  notify_data_source(kSourceRatioHeight, fixed_16_16, true);
}

void reset_crop_settings() {
  state().settings = CropSettings{};
  notify_data_source(kSourceRatioHeight, 65536, true);
  notify_data_source(kSourceRatioWidth, 65536, true);
  notify_data_source_state(kSourceAspect, false, true);
}

QDRect crop_rect_of(const canvas* document) {
  const auto found = state().rects.find(document);
  return found != state().rects.end() ? found->second : QDRect{0, 0, 0, 0};
}

void set_crop_rect(const canvas* document, const QDRect& rect) {
  if (document == nullptr) return;
  watch_documents();
  state().rects[document] = rect;
}

void clear_crop_rect(const canvas* document) {
  state().rects.erase(document);
  update_info_for_selection_tools(InfoRect{}, true);
}

void publish_crop_settings(const canvas* document) {
  const CropSettings& s = state().settings;
  notify_data_source_state(kSourceAspect, s.constrain, true);
  notify_data_source(kSourceRatioHeight, to_fixed(s.ratio_height), true);
  notify_data_source(kSourceRatioWidth, to_fixed(s.ratio_width), true);
  if (document == nullptr) return;
  const QDRect r = crop_rect_of(document);
  // An empty rectangle shows no far edges.
  QDRect shown = r;
  if (r.bottom <= r.top) shown.bottom = 0;
  if (r.right <= r.left) shown.right = 0;
  publish_rect(shown);
}

CropDrag crop_drag_for_hit(const QDRect& c, int16_t hit, QDPoint click) {
  // Per handle (1-8, clockwise from the top-left): the anchor is the
  // opposite corner or edge; an edge handle keeps the other extent.
  struct HandleRule {
    bool anchor_bottom, anchor_right, keeps_width, keeps_height;
  };
  static constexpr HandleRule kRules[9] = {
      {false, false, false, false},  // outside: the click is the anchor
      {true, true, false, false},   {true, false, true, false},   {true, false, false, false},
      {false, false, false, true},  {false, false, false, false}, {false, false, true, false},
      {false, true, false, false},  {false, true, false, true},
  };
  CropDrag d;
  if (hit < 1 || hit > 8) {
    d.anchor = click;
    return d;
  }
  const HandleRule& rule = kRules[hit];
  d.anchor = QDPoint{int16_t(rule.anchor_bottom ? c.bottom - 1 : c.top),
                     int16_t(rule.anchor_right ? c.right - 1 : c.left)};
  if (rule.keeps_width) d.lock_width = int16_t(c.right - c.left);
  if (rule.keeps_height) d.lock_height = int16_t(c.bottom - c.top);
  return d;
}

QDRect crop_drag_rect(const CropDrag& drag, QDPoint q, bool square, const CropSettings& settings,
                      int32_t extension, int16_t width, int16_t height) {
  const QDRect picture{0, 0, height, width};
  QDRect r{};
  if (square || settings.constrain) {
    r = constrain_rect_to_aspect(drag.anchor, q, picture, 0, square ? 1.0 : settings.aspect, false);
  } else {
    if (drag.lock_width != 0) q.h = int16_t(drag.anchor.h + drag.lock_width - 1);
    if (drag.lock_height != 0) q.v = int16_t(drag.anchor.v + drag.lock_height - 1);
    r = QDRect{std::min(drag.anchor.v, q.v), std::min(drag.anchor.h, q.h),
               std::max(drag.anchor.v, q.v), std::max(drag.anchor.h, q.h)};
  }
  r.bottom = int16_t(std::min<int32_t>(r.bottom + extension, height));
  r.right = int16_t(std::min<int32_t>(r.right + extension, width));
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  return r;
}

int32_t crop_extension(int32_t view_scale) {
  if (view_scale <= 0 || view_scale >= 0x10000) return 1;
  return int32_t(((int64_t(0x10000) * 0x10000 / view_scale) + 0x8000) >> 16);
}

bool commit_crop(canvas* document) {
  // A movie's frames share one size.
  if (document == nullptr || document->frame_stack != nullptr) return false;
  const QDRect r = crop_rect_of(document);
  clear_crop_rect(document);
  draw_drag_outline(document->edit_area, QDRect{0, 0, 0, 0}, true, kOutlineViewRect);
  // An empty rectangle crops nothing: no undo step, no record.
  auto commit = tool_classic_effect_services().commit_crop;
  if (empty(r) || commit == nullptr) return false;
  drop_selection_and_layer(document);
  return commit(document, r);
}

bool clear_crop_rect_command(canvas* document) {
  if (document == nullptr || document->frame_stack != nullptr) return false;
  drop_selection_and_layer(document);
  clear_crop_rect(document);
  draw_drag_outline(document->edit_area, QDRect{0, 0, 0, 0}, true, kOutlineViewRect);
  return true;
}

bool track_crop_rect(const DocEventContext& event) {
  canvas* c = event.document;
  // A movie's frames share one size.
  if (c == nullptr || c->frame_stack != nullptr) return false;
  drop_selection_and_layer(c);
  EditArea* view = view_of(event);
  set_document_cursor(kCropCursor);
  const QDRect crop = crop_rect_of(c);
  const LongPoint press{event.where.h, event.where.v};
  const QDPoint start = snapped_picture_point(c, view, press);
  const int32_t scale = c->view_scale > 0 ? c->view_scale : 0x10000;
  const int32_t tolerance =
      std::max<int32_t>(1, int32_t(int64_t(kHandleToleranceViewPixels) * 0x10000 / scale));
  const int16_t hit = hit_test_crop_rectangle(crop, tolerance, start.h, start.v);
  if (hit == 9) return commit_crop(c);
  if (hit == 0) clear_crop_rect(c);
  const CropDrag drag = crop_drag_for_hit(crop, hit, start);
  const int32_t margin = view_pixels_per_screen_pixel(c);
  const int32_t extension = crop_extension(c->view_scale);
  CropDrag held = drag;
  held.anchor = clamp_point_to_picture(c, drag.anchor, margin);
  std::optional<QDPoint> last;
  QDRect rect = crop;
  auto follow = [&](LongPoint view_point, uint32_t modifiers) {
    const QDPoint q = clamp_point_to_picture(c, snapped_picture_point(c, view, view_point), margin);
    if (last && last->h == q.h && last->v == q.v) return;
    last = q;
    rect = crop_drag_rect(held, q, (modifiers & kModifierShift) != 0, state().settings, extension,
                          c->width, c->height);
    set_crop_rect(c, rect);
    draw_drag_outline(view, rect, false, kOutlineViewRect);
    publish_rect(rect);
  };
  // The pending drags one at a time; the release stays queued for the view.
  const LongPoint offset{event.global_where.h - event.where.h,
                         event.global_where.v - event.where.v};
  LongPoint at = press;
  uint32_t modifiers = event.modifiers;
  follow(at, modifiers);
  for (;;) {
    const std::optional<bw::platform::PointerEvent> ev =
        bw::platform::PeekPendingMouseEvent(bw::platform::kMouseDragged, bw::platform::kMouseUp);
    if (ev && ev->kind == bw::platform::kMouseDragged) {
      bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged);
      if (ev->hasLocation) {
        at = LongPoint{ev->h - offset.x, ev->v - offset.y};
        bw::platform::set_last_mouse_location(ev->h, ev->v);
      }
      modifiers = ev->modifiers;
      follow(at, modifiers);
      continue;
    }
    if (ev) {
      if (ev->hasLocation) at = LongPoint{ev->h - offset.x, ev->v - offset.y};
      break;
    }
    if (!bw::platform::StillDown()) break;
    QDPoint now{};
    bw::platform::GetGlobalMouse(&now);
    at = LongPoint{now.h - offset.x, now.v - offset.y};
    follow(at, bw::platform::CurrentModifiers());
  }
  follow(at, modifiers);
  // The outline stays on screen as the rectangle's mark until a commit, a
  // clear or another tool takes it away.
  return true;
}

void reset_crop_tool_for_tests() {
  state() = CropState{};
}

}  // namespace Quarn::Brushwerk::Tools
