#include "app/views/DocControls.h"

#include <vector>

#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;

namespace {

struct ClassRegistry {
  bool registered = false;
  int32_t registrations = 0;
};
ClassRegistry& class_registry() {
  static ClassRegistry r;
  return r;
}

bp::WindowRef platform_window_of(const BwrkView& view) {
  BwrkWindow* top = view.GetTopWindow();
  return top != nullptr ? top->window() : nullptr;
}

}  // namespace

void BwrkDocCustomControl::Attached() {
  ClassRegistry& r = class_registry();
  if (!r.registered) {
    r.registered = true;
    ++r.registrations;
  }
}

int32_t DocCustomControlEventHandler(const DocControlEvent& event) {
  BwrkDocCustomControl* control = event.control;
  if (control == nullptr) return bp::kEventNotHandledErr;
  switch (event.kind) {
    case kControlDrawEvent:
      control->Draw();
      return 0;
    case kControlSetCursorEvent:
    case kControlClickEvent: {
      DocEventContext context;
      DocEventInitFromWindow(&context, platform_window_of(*control),
                             DocEventPosition{event.v, event.h},
                             event.kind == kControlSetCursorEvent, event.modifiers);
      if (event.kind == kControlSetCursorEvent) {
        control->AdjustCursor(context);
      } else {
        control->MouseDown(context);
      }
      return 0;
    }
    default:
      return bp::kEventNotHandledErr;
  }
}

bool doc_custom_control_class_registered() {
  return class_registry().registered;
}

int32_t doc_custom_control_class_registrations() {
  return class_registry().registrations;
}

BwrkDocSeparator::BwrkDocSeparator(const LongRect& bounds, uint32_t rgb)
    : BwrkDocCustomControl(bounds),
      colour(rgb & 0xFFFFFFu),
      red(uint8_t(rgb >> 16)),
      green(uint8_t(rgb >> 8)),
      blue(uint8_t(rgb)) {}

void BwrkDocSeparator::Draw() {
  // The window's pixels are its edit area's surface; a window without one
  // shows nothing yet.
  EditArea* area = FindViewOfWindow(platform_window_of(*this));
  bp::Surface* surface = area != nullptr ? area->surface : nullptr;
  if (surface == nullptr) return;
  const QDShortRect r = long_rect_to_qd_rect(bounds_);
  const int32_t width = r.right - r.left;
  if (width <= 0 || r.bottom <= r.top) return;
  const std::vector<uint32_t> row(size_t(width), 0xFF000000u | colour);
  for (int32_t y = r.top; y < r.bottom; ++y)
    surface->Blit(row.data(), width * 4, r.left, y, width, 1);
}

void reset_doc_controls_for_tests() {
  class_registry() = ClassRegistry{};
}
