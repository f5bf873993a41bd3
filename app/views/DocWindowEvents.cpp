#include "app/views/DocWindowEvents.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/view/BrushGhost.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandTable.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocKeyboard.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowClickActivation.h"
#include "app/views/DocWindowHelpTags.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/WindowRegistry.h"
#include "platform/os/clock.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;
using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::get_current_tool_object;

namespace {

BwrkEditArea* area_of(bp::WindowRef window) {
  return window != nullptr ? AsBwrkEditArea(FindViewOfWindow(window)) : nullptr;
}

bool modal_operation_running() {
  return Quarn::Brushwerk::Menus::menu_flags().menus_disabled;
}

bool complete(const DocEventContext& context) {
  return context.document != nullptr && context.view != nullptr;
}

DocEventContext context_at(bp::WindowRef window, int32_t h, int32_t v, uint32_t modifiers) {
  DocEventContext context;
  DocEventInitFromWindow(&context, window, DocEventPosition{v, h}, false,
                         modifiers & kToolModifierMask);
  return context;
}

void idle_fired(void* data) {
  static_cast<BwrkPlatformEditArea*>(data)->Idle();
}

}  // namespace

namespace doc_window_events_detail {

// The edit area the pointer was last seen over, as its record (followed
// only while an area with it is alive).
EditArea*& pointer_area() {
  static EditArea* area = nullptr;
  return area;
}

// The edit area whose bounds hold the global point, in the window on top
// there; null when none.
BwrkEditArea* area_under(int32_t h, int32_t v) {
  bp::WindowRef window = nullptr;
  if (bp::FindWindow(h, v, &window) != bp::kInContent) return nullptr;
  BwrkEditArea* area = area_of(window);
  if (area == nullptr) return nullptr;
  bp::GlobalToLocal(window, &h, &v);
  const LongRect& b = *area->GetBounds();
  return h >= b.left && h < b.right && v >= b.top && v < b.bottom ? area : nullptr;
}

// The pointer left the area it was over: the tool's feedback there goes.
void follow_pointer(int32_t h, int32_t v) {
  BwrkEditArea* now = area_under(h, v);
  BwrkEditArea* before = AsBwrkEditArea(pointer_area());
  pointer_area() = now;
  if (before == nullptr || before == now) return;
  if (CTool* tool = get_current_tool_object()) tool->HideFeedback(before, true);
  set_document_cursor(kArrowCursor);
}

}  // namespace doc_window_events_detail

namespace dwed = doc_window_events_detail;

BwrkPlatformEditArea::BwrkPlatformEditArea(const LongRect& bounds, canvas* document,
                                           bp::WindowRef window, bool panel_layout)
    : BwrkEditArea(bounds, document, window, panel_layout) {
  ArmIdleTimer(kEditAreaIdleSeconds);
}

BwrkPlatformEditArea::~BwrkPlatformEditArea() {
  bp::RemoveEventLoopTimer(idle_timer_);
  if (dwed::pointer_area() == this) dwed::pointer_area() = nullptr;
}

void BwrkPlatformEditArea::ArmIdleTimer(double seconds) {
  bp::RemoveEventLoopTimer(idle_timer_);
  idle_timer_ = bp::InstallEventLoopTimer(seconds, &idle_fired, this);
}

void BwrkPlatformEditArea::RestartIdleTimer() {
  ArmIdleTimer(kEditAreaIdleSeconds);
}

void BwrkPlatformEditArea::Idle() {
  // The timer is gone once it fired; a re-arm below makes a new one.
  idle_timer_ = 0;
  CTool* tool = get_current_tool_object();
  if (tool == nullptr || tool->tracking != 0) return;
  // A shown brush ghost already follows the pointer; asking the tool again
  // would only read the pen and redraw the ghost where it stands.
  if (const CBrushGhost* ghost = GetBrushGhost(this); ghost != nullptr && ghost->IsShown()) return;
  if (drawing) {
    ArmIdleTimer(kEditAreaIdleRetrySeconds);
    return;
  }
  int32_t h = 0, v = 0;
  bp::LastMouseLocation(&h, &v);
  bp::WindowRef under = nullptr;
  bp::FindWindow(h, v, &under);
  if (under != platform_window() && area_of(under) == nullptr) {
    set_document_cursor(kArrowCursor);
    return;
  }
  const DocEventContext context = context_at(nullptr, h, v, bp::CurrentModifiers());
  if (complete(context)) tool->AdjustCursor(context);
}

bool DocWindowClick(bp::WindowRef window, const bp::EventRecord& event) {
  BwrkEditArea* area = area_of(window);
  if (area == nullptr) return false;
  if (modal_operation_running()) return true;
  if (bw::views::doc_window_click_activation(window) == bw::views::ClickActivation::kIgnore)
    return true;
  // The panels round a Brush Creator document take the presses outside
  // it; a press there on a window behind only brings it forward.
  if (BwrkDocWindow* doc_window = FindViewDocWindow(*area); doc_window && doc_window->panels) {
    bw::views::commit_palette_field();
    if (!IsCurrentEditArea(area) && area->document != get_current_picture()) {
      bp::SelectWindow(window);
      bw::views::set_current_document(area->document);
      return true;
    }
    if (doc_window->panels->PanelsClick(event)) return true;
  }
  // The scroll bars, the buttons and the zoom slider take their own
  // presses; the tools never see them. The press may close the window.
  if (BwrkDocWindow* doc_window = FindViewDocWindow(*area)) {
    if (DocWindowControlClick(*doc_window, event)) {
      if (BwrkEditArea* still = area_of(window)) still->RestartIdleTimer();
      return true;
    }
  }
  DocEventContext context = context_at(window, event.h, event.v, event.modifiers);
  context.when = event.when;
  // A value being typed into a palette field is the current document's:
  // it takes effect before a click can bring another document forward.
  bw::views::commit_palette_field();
  // A click into a window behind the current document's: a colour-sampling
  // click samples there and goes on to the tool with the window left where
  // it is; any other click only brings the window forward, so that no tool
  // works on a document that is not current. A window that takes no
  // activation ignores it. (A document made current before its window
  // opened has its window's area current in all but name.)
  if (!IsCurrentEditArea(area) && area->document != get_current_picture()) {
    const BwrkDocWindow* doc_window = FindViewDocWindow(*area);
    if (doc_window != nullptr && !doc_window->takes_activation) return true;
    if (EditAreaSampleClick(*area, context)) {
      bp::SelectWindow(window);
      bw::views::set_current_document(area->document);
      return true;
    }
  }
  if (bw::views::route_document_mouse_down(context) != bw::views::MouseDownRoute::kTool) {
    area->RestartIdleTimer();
    return true;
  }
  CTool* tool = get_current_tool_object();
  if (tool->tracking != 0) {
    // Every tool is tracked to the release here: the brush tool samples
    // only a tablet's packets on its own, so a mouse stroke needs each
    // dragged event.
    bp::MouseTrack track{event.h, event.v, context.modifiers, false};
    while (tool->tracking != 0 && bp::track_mouse_location(&track) && !track.released)
      bw::views::document_mouse_drag(context_at(window, track.h, track.v, track.modifiers));
    DocEventSetPoints(&context, DocEventPosition{track.v, track.h}, false);
    context.when = bp::TickCount();
    // The tracked events' own modifiers: taking them from the queue leaves
    // the toolbox's last-seen modifiers as they were at the press.
    context.modifiers = track.modifiers & kToolModifierMask;
  }
  bw::views::document_mouse_up(context);
  area->RestartIdleTimer();
  return true;
}

bool DocWindowKey(const bp::EventRecord& event, const bw::views::PaletteFieldOffer* palette) {
  bp::WindowRef front = bp::FrontWindow();
  // A pressed key takes the document road first, with or without a
  // document window in front (Escape still reaches the tool); what that
  // leaves goes to the tool as a raw key.
  if (event.what != bp::kKeyUpEvent &&
      bw::views::handle_document_key(bw::views::key_event_of(event), palette))
    return area_of(front) != nullptr;
  if (area_of(front) == nullptr) return false;
  CTool* tool = get_current_tool_object();
  if (tool == nullptr) return true;
  DocEventContext context = context_at(front, event.h, event.v, event.modifiers);
  context.when = event.when;
  if (!complete(context)) return true;
  if (event.what == bp::kKeyUpEvent) {
    tool->KeyUp(context);
  } else {
    tool->KeyDown(context);
  }
  return true;
}

bool DocWindowAdjustCursor(bp::WindowRef window, const bp::EventRecord& event) {
  BwrkEditArea* area = area_of(window);
  if (area == nullptr) return false;
  BwrkDocWindow* doc_window = FindViewDocWindow(*area);
  if (doc_window != nullptr) DocWindowNoteHelpCursor(*doc_window, event);
  if (doc_window != nullptr && doc_window->panels != nullptr &&
      doc_window->panels->PanelsAdjustCursor(event))
    return true;
  if (doc_window != nullptr && DocWindowControlCursor(*doc_window, event)) return true;
  CTool* tool = get_current_tool_object();
  // A stroke or drag in progress keeps its own cursor.
  if (tool == nullptr || tool->tracking != 0) return true;
  const DocEventContext context = context_at(window, event.h, event.v, event.modifiers);
  if (complete(context)) bw::views::document_mouse_moved(context);
  return true;
}

bool DocWindowMouseMoved(const bp::EventRecord& event) {
  dwed::follow_pointer(event.h, event.v);
  bp::WindowRef window = nullptr;
  if (bp::FindWindow(event.h, event.v, &window) != bp::kInContent) return false;
  BwrkEditArea* area = area_of(window);
  if (area == nullptr) return false;
  if (modal_operation_running()) return true;
  const DocEventContext context = context_at(window, event.h, event.v, event.modifiers);
  if (complete(context)) bw::views::document_mouse_drag(context);
  return true;
}

bool DocWindowModifiersChanged(const bp::EventRecord& event) {
  bp::WindowRef front = bp::FrontWindow();
  BwrkEditArea* area = area_of(front);
  if (area == nullptr) return false;
  BwrkDocWindow* w = FindViewDocWindow(*area);
  if (w == nullptr) return false;
  constexpr uint16_t kWatched = 0x100 | 0x200 | 0x800 | 0x1000;
  const uint16_t before = w->lastModifiers & kWatched;
  const uint16_t now = uint16_t(event.modifiers) & kWatched;
  w->lastModifiers = uint16_t(event.modifiers);
  CTool* tool = get_current_tool_object();
  if (tool == nullptr) return true;
  DocEventContext context = context_at(front, event.h, event.v, event.modifiers);
  context.when = event.when;
  if (!complete(context)) return true;
  if ((before & ~now) != 0) tool->KeyUp(context);
  if ((now & ~before) != 0) tool->KeyDown(context);
  return true;
}

bool DocWindowDraw(bp::WindowRef window, const bp::Region& invalid) {
  auto* area = dynamic_cast<BwrkPlatformEditArea*>(area_of(window));
  if (area == nullptr) return DocWindowUpdate(window, invalid);
  area->drawing = true;
  const bool drawn = DocWindowUpdate(window, invalid);
  // The draw may have closed the window: only an area still shown is
  // touched again.
  if (auto* still = dynamic_cast<BwrkPlatformEditArea*>(area_of(window)); still == area) {
    area->drawing = false;
    area->RestartIdleTimer();
    if (BwrkDocWindow* doc_window = FindViewDocWindow(*area); doc_window && doc_window->panels)
      doc_window->panels->DrawPanels(invalid);
  }
  return drawn;
}

bool DocWindowEventAt(DocEventPosition where, DocEventContext* out) {
  if (out == nullptr || AsBwrkEditArea(GetCurrentEditArea()) == nullptr) return false;
  DocEventInitFromWindow(out, nullptr, where, true, bp::CurrentModifiers() & kToolModifierMask);
  return out->view != nullptr;
}

bool DocWindowNextDragPoint(DocEventPosition* where) {
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  if (where == nullptr || area == nullptr) return false;
  bp::MouseTrack track;
  bp::LastMouseLocation(&track.h, &track.v);
  const bool moved = bp::track_mouse_location(&track);
  if (moved) {
    int32_t h = track.h, v = track.v;
    bp::GlobalToLocal(area->platform_window(), &h, &v);
    *where = DocEventPosition{v, h};
  }
  return moved && !track.released;
}

void reset_doc_window_events_for_tests() {
  dwed::pointer_area() = nullptr;
}
