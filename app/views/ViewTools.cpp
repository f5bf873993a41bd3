#include "app/views/ViewTools.h"

#include <cstdlib>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolRegistry.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/ViewGestures.h"
#include "platform/os/clock.h"

using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::hand_drag_state;

namespace {

constexpr uint32_t kViewModifierMask = 0x1B00;

uint32_t ViewMods(const DocEventContext& event) {
  return event.modifiers & kViewModifierMask;
}

bool HasEventDelegate(const EditArea* view) {
  return view != nullptr && view->has_event_delegate;
}

// The whole view and its rulers drawn again, at once when `now`.
void Redraw(EditArea* view, bool now) {
  view_invalidated(view, nullptr, now);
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
  const uint32_t mods = ViewMods(event);
  if (mods == kModifierCommand)
    bw::views::track_zoom_drag(event, true);
  else if (mods == (kModifierCommand | kModifierOption))
    bw::views::track_zoom_drag(event, false);
  if (auto shift = tool_classic_effect_services().track_shift_pattern;
      (mods & kModifierShift) != 0 && shift != nullptr && shift(&event)) {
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
  DocEventPosition where = e.where;
  while (DocWindowNextDragPoint(&where)) {
    e.where = where;
    Scroll(e);
  }
  e.where = where;
  EndDrag(e);
  set_document_cursor(-1);
  Redraw(tool_event_view(e), false);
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
  EditArea* view = tool_event_view(event);
  if (canvas* c = event.document) {
    scroll_canvas_view(c, dh, dv, view != nullptr ? &view->scroll_limits : nullptr);
    canvas_view_changed(c);
  }
  // An effect dialog's preview follows the drag at once.
  if (view != nullptr && view->has_event_delegate) Redraw(view, true);
}

void CHandTool::EndDrag(const DocEventContext& event) {
  auto& s = hand_drag_state();
  dragging = 0;
  EditArea* view = tool_event_view(event);
  const bool still = std::abs(event.where.h - s.start.h) < kQuickClickPixels &&
                     std::abs(event.where.v - s.start.v) < kQuickClickPixels;
  const bool quick = bw::platform::TickCount() - s.start_ticks < kQuickClickTicks;
  // A quick click puts the picture's centre onto the view's centre, past the
  // scroll limits.
  if (still && quick && event.document != nullptr) centre_canvas_view(event.document);
  if (event.document != nullptr) canvas_view_changed(event.document);
  Redraw(view, false);
}

// --- Magnifier ---

void CMagnifierTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const uint32_t mods = ViewMods(event);
  const bool delegate = HasEventDelegate(tool_event_view(event));
  if (mods == kModifierCommand || mods == (kModifierCommand | kModifierOption) ||
      (mods == (kModifierCommand | kModifierShift) && !delegate)) {
    temporary = 1;
    bw::views::temporary_tool_click(event);
    return;
  }
  bw::views::track_zoom_drag(event, (mods & kModifierOption) == 0);
}

void CMagnifierTool::AdjustCursor(const DocEventContext& event) {
  const uint32_t mods = ViewMods(event);
  const bool delegate = HasEventDelegate(tool_event_view(event));
  if (mods == kModifierOption) {
    set_document_cursor(kCursorZoomOut);
  } else if ((mods & kModifierCommand) != 0 && !delegate) {
    temporary = 1;
    bw::views::temporary_tool_cursor(event);
  } else {
    set_document_cursor(kCursorZoomIn);
  }
}

// --- Rotate ---

void CRotateTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  bw::views::track_rotate_drag(event);
}

void CRotateTool::AdjustCursor(const DocEventContext&) {
  set_document_cursor(kCursorRotate);
}

void register_view_tools() {
  namespace t = Quarn::Brushwerk::Tools;
  t::register_tool_class<CMagnifierTool>(t::kMagnifierTool);
  t::register_tool_class<CHandTool>(t::kHandTool);
  t::register_tool_class<CRotateTool>(t::kRotateTool);
}
