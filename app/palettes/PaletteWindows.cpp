#include "app/palettes/PaletteWindows.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/WindowList.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window_classes.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

// The floating palette windows' definitions.
constexpr int16_t kSideTitleFloatingWindow = 1073;
constexpr int16_t kFloatingWindow = 1057;

bool& palettes_hidden() {
  return menus::menu_flags().palettes_hidden;
}

bool overlaps(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  return a0 < b1 && b0 < a1;
}

// Keeps the closest pair of edges within the snap distance on one axis.
void consider(int32_t edge, int32_t target, int32_t& best, int32_t& offset) {
  const int32_t gap = std::abs(target - edge);
  if (gap <= kSnapDistance && gap < best) {
    best = gap;
    offset = target - edge;
  }
}

window_object* color_set_object() {
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next)
    if (window_has_flags(o, wk_color_set)) return o;
  return nullptr;
}

}  // namespace

WindowFrameWidths& floating_window_frame() {
  static WindowFrameWidths frame;
  return frame;
}

pf::RegionRect window_structure_bounds(pf::WindowRef window) {
  const pf::RegionRect& c = window->bounds;
  const WindowFrameWidths& f = floating_window_frame();
  return {c.left - f.left, c.top - f.top, c.right + f.right, c.bottom + f.bottom};
}

void offset_window(pf::WindowRef w, int32_t dh, int32_t dv) {
  w->bounds.left += dh;
  w->bounds.right += dh;
  w->bounds.top += dv;
  w->bounds.bottom += dv;
}

void move_window_structure(pf::WindowRef window, int32_t h, int32_t v) {
  const pf::RegionRect s = window_structure_bounds(window);
  offset_window(window, h - s.left, v - s.top);
}

pf::RegionRect main_display_rect() {
  const auto& displays = pf::Displays();
  return displays[static_cast<size_t>(pf::MainDisplayIndex())].bounds;
}

bool snap_to_edges(pf::RegionRect& rect, pf::WindowRef moving) {
  int32_t best_h = 0xFFFF, best_v = 0xFFFF, dh = 0, dv = 0;
  for (const pf::DisplayInfo& d : pf::Displays()) {
    const pf::RegionRect& b = d.bounds;
    if (overlaps(rect.top, rect.bottom, b.top, b.bottom)) {
      consider(rect.left, b.left, best_h, dh);
      consider(rect.right, b.right, best_h, dh);
    }
    if (overlaps(rect.left, rect.right, b.left, b.right)) {
      consider(rect.top, b.top, best_v, dv);
      consider(rect.bottom, b.bottom, best_v, dv);
    }
  }
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) {
    if (!window_has_flags(o, wk_palette) || o->window == moving || !pf::IsWindowVisible(o->window))
      continue;
    const pf::RegionRect b = window_structure_bounds(o->window);
    if (overlaps(rect.top, rect.bottom, b.top, b.bottom)) {
      consider(rect.left, b.right, best_h, dh);
      consider(rect.right, b.left, best_h, dh);
    }
    if (overlaps(rect.left, rect.right, b.left, b.right)) {
      consider(rect.top, b.bottom, best_v, dv);
      consider(rect.bottom, b.top, best_v, dv);
    }
  }
  if (dh == 0 && dv == 0) return false;
  rect.left += dh;
  rect.right += dh;
  rect.top += dv;
  rect.bottom += dv;
  return true;
}

pf::WindowRef new_palette_window(const pf::RegionRect& bounds, bool visible, bool side_title) {
  pf::WindowRef window =
      pf::NewWindow(bounds, std::string(), visible,
                    side_title ? kSideTitleFloatingWindow : kFloatingWindow, true, true, 0);
  if (window == nullptr) return nullptr;
  // The floating window definitions make floating windows: they stay above
  // the documents, and the desktop gives them the floating title bar that
  // the palettes' measured frame counts.
  pf::SetWindowClass(window, pf::kFloatingWindowClass);
  static const pf::EventTypeSpec kTypes[] = {
      {pf::kEventClassWindow, pf::kEventWindowUpdate},
      {pf::kEventClassWindow, pf::kEventWindowDrawContent},
      {pf::kEventClassWindow, pf::kEventWindowBoundsChanging},
  };
  pf::InstallEventHandler(pf::GetWindowEventTarget(window), &palette_window_event_handler,
                          std::size(kTypes), kTypes, nullptr, nullptr);
  return window;
}

pf::OSStatus palette_window_event_handler(pf::EventHandlerCallRef, pf::EventRef event, void*) {
  if (pf::GetEventClass(event) != pf::kEventClassWindow) return pf::kEventNotHandledErr;
  pf::WindowRef window = nullptr;
  if (pf::GetEventParameter(event, pf::kEventParamDirectObject, pf::typeWindowRef, &window) !=
          pf::kNoErr ||
      window == nullptr)
    return pf::kEventNotHandledErr;
  const uint32_t kind = pf::GetEventKind(event);
  if (kind == pf::kEventWindowDrawContent) {
    window_object* o = get_window_object(window);
    if (o == nullptr) return pf::kEventNotHandledErr;
    o->update(o, EventRecord{});
    return pf::kNoErr;
  }
  if (kind != pf::kEventWindowBoundsChanging) return pf::kEventNotHandledErr;
  QDRect proposed{};
  if (pf::GetEventParameter(event, pf::kEventParamCurrentBounds, pf::typeQDRectangle, &proposed) !=
      pf::kNoErr)
    return pf::kEventNotHandledErr;
  const pf::RegionRect content = window->bounds;
  if (proposed.right - proposed.left != content.right - content.left ||
      proposed.bottom - proposed.top != content.bottom - content.top)
    return pf::kEventNotHandledErr;
  const pf::RegionRect structure = window_structure_bounds(window);
  const int32_t top = content.top - structure.top, left = content.left - structure.left;
  const int32_t bottom = content.bottom - structure.bottom;
  const int32_t right = content.right - structure.right;
  pf::RegionRect moved{proposed.left - left, proposed.top - top, proposed.right - right,
                       proposed.bottom - bottom};
  if (snap_to_edges(moved, window)) {
    proposed =
        QDRect{pf::clamp_to_int16(moved.top + top), pf::clamp_to_int16(moved.left + left),
               pf::clamp_to_int16(moved.bottom + bottom), pf::clamp_to_int16(moved.right + right)};
    pf::SetEventParameter(event, pf::kEventParamCurrentBounds, pf::typeQDRectangle, proposed);
  }
  return pf::kNoErr;
}

void bring_palette_forward(pf::WindowRef window) {
  if (window == nullptr) return;
  pf::SelectWindow(window);
  window_object* o = get_window_object(window);
  if (o == nullptr) return;
  window_object* head = window_list();
  o->unlink(o, o);
  o->insert_after(o, head->next == head ? head : head->next, o);
}

void leave_palettes_hidden() {
  palettes_hidden() = false;
  menus::UpdateCommandControls(kPalettesShownCondition, 1);
  window_object* head = window_list();
  for (window_object* o = head->next; o != head;) {
    // Closing may move nothing in the list, but take the next node first.
    window_object* next = o->next;
    if (window_has_flags(o, wk_palette) && o->open && !o->shown) o->close(o);
    o = next;
  }
  if (window_object* colours = color_set_object()) {
    pf::ShowHide(colours->window, true);
    bring_palette_forward(colours->window);
  }
}

void refresh_palettes_hidden() {
  bool hidden = true;
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next)
    if (window_has_flags(o, wk_palette) && o->shown) hidden = false;
  palettes_hidden() = hidden;
  menus::UpdateCommandControls(kPalettesShownCondition, hidden ? 0 : 1);
}

void reset_palette_windows_for_tests() {
  floating_window_frame() = WindowFrameWidths{};
}
