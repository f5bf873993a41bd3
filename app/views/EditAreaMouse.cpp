#include "app/views/EditAreaMouse.h"
#include "app/views/DocWindowSeams.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "app/brushes/BrushTracker.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/render/RulerTracking.h"
#include "app/document/view/Rulers.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindow.h"
#include "app/views/EventDelegate.h"
#include "app/views/Navigator.h"
#include "app/views/ViewGestures.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/ZoomSlider.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace tools = Quarn::Brushwerk::Tools;
using tools::CTool;
using tools::get_current_tool_object;

namespace bw::views {
namespace {

constexpr int32_t kScrollBarWidth = 15;
constexpr int32_t kRotateClickPixels = 3;
constexpr uint32_t kRotateClickTicks = 30;

struct EditAreaMouseState {
  bool have_position = false;
  LongPoint last_position{0, 0};
};

EditAreaMouseState& mouse_state() {
  static EditAreaMouseState s;
  return s;
}

bool rulers_shown(const canvas* c) {
  return c != nullptr && c->ruler_settings != nullptr && c->ruler_settings->shown != 0;
}

// The window's content less the scroll bars and, with rulers, the rulers,
// in window-local coordinates.
LongRect hit_rect(const BwrkEditArea& area) {
  const bp::WindowRef window = area.platform_window();
  LongRect r;
  if (window != nullptr) {
    r.right = window->bounds.right - window->bounds.left - kScrollBarWidth;
    r.bottom = window->bounds.bottom - window->bounds.top - kScrollBarWidth;
  }
  if (rulers_shown(area.document)) {
    r.left += kRulerThickness;
    r.top += kRulerThickness;
  }
  return r;
}

void count_painting_focus() {
  auto* count = dynamic_cast<db::TypedDataSource<int32_t>*>(
      db::GetDataSourceCollection()->Find(db::kSourcePaintingFocusCount));
  if (count != nullptr) count->SetValue(count->GetValue() + 1);
}

QDPoint local_point(const DocEventContext& context) {
  return QDPoint{int16_t(context.where.v), int16_t(context.where.h)};
}

// The ruler's drag samples come from the toolbox's mouse tracking.
class TrackedMouse : public MouseEventSource {
 public:
  explicit TrackedMouse(bp::WindowRef window) : window_(window) {
    bp::LastMouseLocation(&track_.h, &track_.v);
  }
  bool next(MouseSample* out) override {
    if (!bp::track_mouse_location(&track_)) return false;
    int32_t h = track_.h, v = track_.v;
    bp::GlobalToLocal(window_, &h, &v);
    *out = MouseSample{QDPoint{int16_t(v), int16_t(h)}, bp::TickCount(), !track_.released};
    return true;
  }

 private:
  bp::WindowRef window_;
  bp::MouseTrack track_;
};

bool ruler_click(BwrkEditArea& area, const DocEventContext& context) {
  TrackedMouse drag(area.platform_window());
  const LongRect r = hit_rect(area);
  const QDRect content{0, 0, int16_t(r.bottom + kScrollBarWidth),
                       int16_t(r.right + kScrollBarWidth)};
  const bool handled = ruler_mouse_down(area.document, content, local_point(context), context.when,
                                        uint16_t(context.modifiers), &drag);
  Quarn::Brushwerk::Menus::update_menus();
  return handled;
}

// The zoom and rotate gestures draw the view afresh under the pointer.
// What the tool shows there goes first: the brush ghost is drawn inverted
// into the window, and one left counted as shown where the view was drawn
// over would be drawn again, at its old place, by the next move's erase.
void hide_feedback_for_gesture(const DocEventContext& context) {
  if (CTool* tool = get_current_tool_object(); tool != nullptr && context.view != nullptr)
    tool->HideFeedback(context.view, false);
}

bool tool_is(int16_t id) {
  const CTool* tool = get_current_tool_object();
  return tool != nullptr && tool->tool_id == id;
}

void current_area_moved(BwrkEditArea& area, const DocEventContext& context, CTool& tool) {
  const LongRect r = hit_rect(area);
  if (!r.contains(context.where.h, context.where.v)) {
    set_document_cursor(kArrowCursor);
    tool.HideFeedback(&area, true);
    return;
  }
  if (!tool_is(tools::kTextTool) && space_bar_cursor(context)) return;
  // A released space bar has just given the lent hand back and freed it:
  // the move goes on with the tool current now, never the `tool` passed.
  CTool* current = get_current_tool_object();
  const LongPoint at = EditAreaViewToPictureFx(area, local_point(context));
  EditAreaMouseState& s = mouse_state();
  if (!s.have_position || at.x != s.last_position.x || at.y != s.last_position.y) {
    s.have_position = true;
    s.last_position = at;
    // Rounded to whole pixels, as the Info palette shows them.
    set_info_cursor_position(
        QDPoint{int16_t((at.y + 0x8000) >> 16), int16_t((at.x + 0x8000) >> 16)});
  }
  if (current != nullptr) current->AdjustCursor(context);
}

void background_area_moved(const BwrkEditArea& area, const DocEventContext& context) {
  const bp::WindowRef window = area.platform_window();
  LongRect r;
  if (window != nullptr) {
    r.right = window->bounds.right - window->bounds.left - kScrollBarWidth;
    r.bottom = window->bounds.bottom - window->bounds.top - kScrollBarWidth;
  }
  const uint32_t keys =
      context.modifiers & (kModifierCommand | kModifierShift | kModifierOption | kModifierControl);
  const bool samples =
      (keys == kModifierOption && (tool_is(tools::kBrushTool) || tool_is(tools::kFillTool))) ||
      tool_is(tools::kDropperTool);
  if (r.contains(context.where.h, context.where.v) && samples) {
    set_document_cursor(kCursorSampleOtherDocument);
  } else {
    set_document_cursor(kArrowCursor);
  }
}

double picture_angle(const LongPoint& p, const LongPoint& centre) {
  return std::atan2((p.y - centre.y) / 65536.0, (p.x - centre.x) / 65536.0);
}

}  // namespace

void commit_palette_field() {
  if (auto commit = doc_window_shell_services().commit_palette_field) commit();
}

bool dropper_sampling() {
  auto active = dropper_sampling_services().active;
  return active != nullptr && active();
}

bool is_drawing_busy() {
  if (dropper_sampling()) return true;
  const CTool* tool = get_current_tool_object();
  return tool != nullptr && tool->tracking != 0;
}

MouseDownRoute route_document_mouse_down(const DocEventContext& context) {
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  CTool* tool = get_current_tool_object();
  if (area == nullptr || context.document == nullptr) return MouseDownRoute::kIgnored;
  // While a modal dialog runs (the menus off) the document's clicks are the
  // dialog's: its delegate takes them, and without one nobody does.
  if (Quarn::Brushwerk::Menus::menu_flags().menus_disabled) {
    IEventDelegate* delegate = area->GetEventDelegate();
    if (delegate == nullptr) return MouseDownRoute::kIgnored;
    delegate->HandleEvent(context);
    return MouseDownRoute::kConsumed;
  }
  if (tool == nullptr) return MouseDownRoute::kIgnored;
  // The click that closed the navigator is not the tool's.
  if (tool->tracking != 0 || end_navigator()) return MouseDownRoute::kIgnored;
  // What was typed into a palette field or the window's zoom entry is in
  // effect before the press acts.
  commit_palette_field();
  if (BwrkDocWindow* window = FindViewDocWindow(*area)) CommitZoomEntry(window->scaleSlider, area);
  count_painting_focus();
  const LongRect r = hit_rect(*area);
  const int32_t h = context.where.h, v = context.where.v;
  if (r.contains(h, v)) {
    // Control alone among the modifier keys makes the click a context click:
    // the current tool's menu, when context menus are on.
    const uint32_t keys = context.modifiers &
                          (kModifierCommand | kModifierShift | kModifierOption | kModifierControl);
    if (keys == kModifierControl && EditAreaShowContextMenu(*area, context))
      return MouseDownRoute::kConsumed;
    if (!tool_is(tools::kTextTool) && space_bar_mouse_down(context)) {
      // The hand tool's click is a tool click: its drag and release follow.
      return get_current_tool_object()->tracking != 0 ? MouseDownRoute::kTool
                                                      : MouseDownRoute::kConsumed;
    }
    tool->HideFeedback(area, false);
    tool->ResetClickState();
    tool->MouseDown(context);
    return MouseDownRoute::kTool;
  }
  if (rulers_shown(area->document) && h < r.right && v < r.bottom) ruler_click(*area, context);
  return MouseDownRoute::kConsumed;
}

void document_mouse_drag(const DocEventContext& context) {
  if (CTool* tool = get_current_tool_object()) tool->MouseDrag(context);
  if (auto track = dropper_sampling_services().track_sample; dropper_sampling() && track)
    track(context);
}

void document_mouse_up(const DocEventContext& context) {
  CTool* tool = get_current_tool_object();
  if (tool != nullptr) {
    const bool busy = tool->tracking != 0;
    tool->MouseUp(context);
    // A finished stroke or drag puts its brush on the tracker list.
    if (busy && tool->tool_id == tools::kBrushTool) track_current_brush();
  }
  // The sampled colour is applied (and recorded) once, at the release.
  if (auto finish = dropper_sampling_services().finish; dropper_sampling() && finish)
    finish(context);
  // After the release the tool tracks nothing, whatever its MouseUp did.
  if (tool != nullptr) tool->ResetClickState();
}

void document_mouse_moved(const DocEventContext& context) {
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  CTool* tool = get_current_tool_object();
  if (area == nullptr || tool == nullptr) return;
  if (area == AsBwrkEditArea(GetCurrentEditArea())) {
    // Only the front document follows the pointer; a palette clicked last
    // floats above it and leaves it the pointer (its ghost and cursor), as
    // the idle pass and the tool's press do.
    if (area->platform_window() != bp::FrontNonFloatingWindow()) return;
    current_area_moved(*area, context, *tool);
  } else {
    background_area_moved(*area, context);
  }
}

bool space_bar_mouse_down(const DocEventContext& context) {
  if (!bp::KeyIsDown(bp::kSpaceBarKeyCode)) return false;
  const uint32_t mods = context.modifiers;
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  if ((mods & kModifierCommand) != 0) {
    hide_feedback_for_gesture(context);
    if (area != nullptr) track_zoom_drag(context, (mods & kModifierOption) == 0);
  } else if ((mods & kModifierOption) != 0) {
    hide_feedback_for_gesture(context);
    track_rotate_drag(context);
  } else {
    tools::GetToolManager().space_bar_down(context);
    if (CTool* tool = get_current_tool_object()) {
      tool->ResetClickState();
      tool->MouseDown(context);
    }
  }
  return true;
}

bool space_bar_cursor(const DocEventContext& context) {
  if (!bp::KeyIsDown(bp::kSpaceBarKeyCode)) {
    tools::GetToolManager().space_bar_up();
    return false;
  }
  const uint32_t mods = context.modifiers;
  if ((mods & kModifierCommand) != 0) {
    hide_feedback_for_gesture(context);
    set_document_cursor((mods & kModifierOption) != 0 ? kCursorSpaceZoomOut : kCursorSpaceZoomIn);
  } else if ((mods & kModifierOption) != 0) {
    hide_feedback_for_gesture(context);
    set_document_cursor(kCursorSpaceRotate);
  } else {
    tools::GetToolManager().space_bar_down(context);
  }
  return true;
}

double snap_rotation(double angle, bool quarter_turns) {
  constexpr double pi = std::numbers::pi;
  if (quarter_turns) {
    if (angle < pi / 4 || angle > 7 * pi / 4) return 0;
    if (angle < 3 * pi / 4) return pi / 2;
    if (angle < 5 * pi / 4) return pi;
    return 3 * pi / 2;
  }
  if (angle < 0.03 * pi || angle > 2 * pi - 0.03 * pi) return 0;
  return angle;
}

void track_rotate_drag(const DocEventContext& context) {
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  if (area == nullptr || area->document == nullptr) return;
  canvas& c = *area->document;
  set_document_cursor(kCursorSpaceRotate);
  const LongPoint centre = c.picture_centre;
  const LongPoint grab = EditAreaViewToPictureFx(*area, local_point(context));
  if (grab.x == centre.x && grab.y == centre.y) return;
  const double start = picture_angle(grab, centre);
  const uint32_t start_ticks = bp::TickCount();
  bp::MouseTrack track{context.global_where.h, context.global_where.v, context.modifiers, false};
  int32_t h = context.where.h, v = context.where.v;
  while (bp::track_mouse_location(&track)) {
    h = track.h;
    v = track.v;
    bp::GlobalToLocal(area->platform_window(), &h, &v);
    const LongPoint now = EditAreaViewToPictureFx(*area, QDPoint{int16_t(v), int16_t(h)});
    const double angle = picture_angle(now, centre);
    if (angle != start) {
      double a = c.rotation / 65536.0 + start - angle;
      if (a < 0) a += 2 * std::numbers::pi;
      if (a >= 2 * std::numbers::pi) a -= 2 * std::numbers::pi;
      apply_view_rotation(area, snap_rotation(a, (track.modifiers & kModifierShift) != 0));
    }
    if (track.released) break;
  }
  const bool still = std::abs(h - context.where.h) < kRotateClickPixels &&
                     std::abs(v - context.where.v) < kRotateClickPixels;
  if (still && bp::TickCount() - start_ticks < kRotateClickTicks && c.rotation != 0)
    apply_view_rotation(area, 0);
}

int16_t hit_test_rect_handles(const BwrkEditArea& view, QDPoint view_point, const LongRect& r,
                              int32_t handle_size) {
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  const LongPoint p = EditAreaViewToPictureFx(view, view_point);
  const int64_t m = int64_t(handle_size) * EditAreaInverseZoom(view);
  if (p.x < r.left - m || p.x >= r.right + m || p.y < r.top - m || p.y >= r.bottom + m) return 0;
  const bool near_top = p.y < r.top + m;
  const bool above_bottom = p.y < r.bottom - m;
  if (p.x < r.left + m) return near_top ? 1 : above_bottom ? 8 : 7;
  if (p.x < r.right - m) return near_top ? 2 : above_bottom ? 9 : 6;
  return near_top ? 3 : above_bottom ? 4 : 5;
}

void temporary_tool_click(const DocEventContext& context) {
  tools::ToolManager& manager = tools::GetToolManager();
  if (!manager.push_temporary_tool(tools::kFloaterAdjusterTool)) return;
  CTool* tool = get_current_tool_object();
  const bp::WindowRef window = doc_event_platform_window(context);
  tool->ResetClickState();
  tool->MouseDown(context);
  DocEventContext at = context;
  if (tool->tracking != 0) {
    bp::MouseTrack track{context.global_where.h, context.global_where.v, context.modifiers, false};
    while (tool->tracking != 0 && bp::track_mouse_location(&track) && !track.released) {
      DocEventInitFromWindow(&at, window, DocEventPosition{track.v, track.h}, false,
                             track.modifiers & kToolModifierMask);
      tool->MouseDrag(at);
    }
    DocEventInitFromWindow(&at, window, DocEventPosition{track.v, track.h}, false,
                           track.modifiers & kToolModifierMask);
  }
  tool->MouseUp(at);
  tool->ResetClickState();
  manager.pop_temporary_tool();
}

void temporary_tool_cursor(const DocEventContext& context) {
  // The adjuster's cursor without making it current: the cursor follows
  // the pointer many times a second.
  if (std::unique_ptr<CTool> adjuster =
          tools::GetToolManager().CreateTool(tools::kFloaterAdjusterTool))
    adjuster->AdjustCursor(context);
}

void reset_edit_area_mouse_for_tests() {
  mouse_state() = EditAreaMouseState{};
  bw::seams::clear<DropperSamplingServices>();
}

}  // namespace bw::views
