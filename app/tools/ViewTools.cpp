#include "app/tools/ViewTools.h"

#include <cstdlib>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "platform/clock.h"

using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::hand_drag_state;

namespace {

constexpr uint32_t kViewModifierMask = 0x1B00;

uint32_t ViewMods(const DocEventContext& event) {
  return event.modifiers & kViewModifierMask;
}

template <class F, class... A>
void ViewCall(F f, A... a) {
  if (f != nullptr) f(a...);
}

}  // namespace

namespace Quarn::Brushwerk::Tools {
HandDragState& hand_drag_state() {
  static HandDragState state;
  return state;
}
void reset_view_tools_for_tests() {
  hand_drag_state() = HandDragState{};
}
}  // namespace Quarn::Brushwerk::Tools

// --- Hand ---

void CHandTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const ViewToolServices& views = view_tool_services();
  const uint32_t mods = ViewMods(event);
  if (mods == kModifierCommand)
    ViewCall(views.zoom_at_event, &event, true);
  else if (mods == (kModifierCommand | kModifierOption))
    ViewCall(views.zoom_at_event, &event, false);
  if ((mods & kModifierShift) != 0 && views.track_shift_pattern != nullptr &&
      views.track_shift_pattern(&event)) {
    tracking = 0;
    return;
  }
  StartDrag(event);
  tracking = 1;
}

void CHandTool::MouseDrag(const DocEventContext& event) {
  if (dragging) Scroll(event);
}

void CHandTool::MouseUp(const DocEventContext& event) {
  if (dragging) EndDrag(event);
  CTool::MouseUp(event);
}

void CHandTool::AdjustCursor(const DocEventContext& event) {
  const uint32_t mods = ViewMods(event);
  if (mods == kModifierCommand)
    set_document_cursor(kCursorZoomIn);
  else if (mods == (kModifierCommand | kModifierOption))
    set_document_cursor(kCursorZoomOut);
  else
    set_document_cursor(kCursorHand);
}

void CHandTool::TrackClick(const DocEventContext& event) {
  DocEventContext e = event;
  StartDrag(e);
  if (auto next = view_tool_services().track_mouse_location) {
    DocEventPosition where = e.where;
    while (next(&where)) {
      e.where = where;
      Scroll(e);
    }
    e.where = where;
  }
  EndDrag(e);
  set_document_cursor(-1);
  ViewCall(view_tool_services().redraw_view, tool_event_view(e), false);
}

void CHandTool::StartDrag(const DocEventContext& event) {
  auto& s = hand_drag_state();
  s.start = event.where;
  s.last = event.where;
  set_document_cursor(kCursorHand);
  dragging = 1;
  s.start_ticks = bw::platform::TickCount();
}

void CHandTool::Scroll(const DocEventContext& event) {
  auto& s = hand_drag_state();
  const DocEventPosition now = event.where;
  if (now.h == s.last.h && now.v == s.last.v) return;
  const int32_t dh = s.last.h - now.h;
  const int32_t dv = s.last.v - now.v;
  s.last = now;
  const ViewToolServices& views = view_tool_services();
  EditArea* view = tool_event_view(event);
  ViewCall(views.scroll_by, view, dh, dv, true);
  ViewCall(views.update_scroll_bars, view);
  if (views.has_event_delegate != nullptr && views.has_event_delegate(view))
    ViewCall(views.redraw_view, view, true);
}

void CHandTool::EndDrag(const DocEventContext& event) {
  auto& s = hand_drag_state();
  dragging = 0;
  const ViewToolServices& views = view_tool_services();
  EditArea* view = tool_event_view(event);
  const bool still = std::abs(event.where.h - s.start.h) < kQuickClickPixels &&
                     std::abs(event.where.v - s.start.v) < kQuickClickPixels;
  const bool quick = bw::platform::TickCount() - s.start_ticks < kQuickClickTicks;
  if (still && quick && event.document != nullptr) {
    // The picture's centre onto the view's centre, past the scroll limits.
    canvas* c = event.document;
    const LongPoint centre{c->width * 32768, c->height * 32768};
    const LongPoint at = picture_fixed_to_view(c->view_transform, centre);
    const int32_t dh = int32_t((int64_t(at.x) + 0x8000) >> 16) - c->view_width / 2;
    const int32_t dv = int32_t((int64_t(at.y) + 0x8000) >> 16) - c->view_height / 2;
    ViewCall(views.scroll_by, view, dh, dv, false);
  }
  ViewCall(views.update_scroll_bars, view);
  ViewCall(views.redraw_view, view, false);
}

// --- Magnifier ---

void CMagnifierTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const ViewToolServices& views = view_tool_services();
  const uint32_t mods = ViewMods(event);
  const bool delegate =
      views.has_event_delegate != nullptr && views.has_event_delegate(tool_event_view(event));
  if (mods == kModifierCommand || mods == (kModifierCommand | kModifierOption) ||
      (mods == (kModifierCommand | kModifierShift) && !delegate)) {
    temporary = 1;
    ViewCall(views.temporary_tool_click, &event);
    return;
  }
  ViewCall(views.zoom_at_event, &event, (mods & kModifierOption) == 0);
}

void CMagnifierTool::AdjustCursor(const DocEventContext& event) {
  const ViewToolServices& views = view_tool_services();
  const uint32_t mods = ViewMods(event);
  const bool delegate =
      views.has_event_delegate != nullptr && views.has_event_delegate(tool_event_view(event));
  if (mods == kModifierOption) {
    set_document_cursor(kCursorZoomOut);
  } else if ((mods & kModifierCommand) != 0 && !delegate) {
    temporary = 1;
    ViewCall(views.temporary_tool_cursor, &event);
  } else {
    set_document_cursor(kCursorZoomIn);
  }
}

// --- Rotate ---

void CRotateTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  ViewCall(view_tool_services().rotate_view_drag, &event);
}

void CRotateTool::AdjustCursor(const DocEventContext&) {
  set_document_cursor(kCursorRotate);
}
