#include "app/palettes/BrushSelectorPanels.h"

#include <string>

#include "app/palettes/BrushSelectors.h"
#include "app/palettes/DropDownList.h"
#include "app/palettes/LookSelector.h"
#include "app/palettes/ScriptSelector.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace palettes {

namespace bp = bw::platform;

CDropDownListControl& CSelectorPanel::selector() const {
  switch (which_) {
    case Which::kCategory:
      return get_brush_category_selector();
    case Which::kVariant:
      return get_brush_variant_selector();
    case Which::kLook:
      return get_look_selector();
    case Which::kScript:
      break;
  }
  return GetScriptSelector();
}

int32_t CSelectorPanel::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                              uint16_t modifiers) {
  auto* w = static_cast<bp::WindowRef>(window);
  if (w == nullptr) return 0;
  // The drop-down opens below the control in global coordinates, where the
  // press also is for the drag-out test.
  int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  int32_t h = where.x, v = where.y;
  bp::LocalToGlobal(w, &left, &top);
  bp::LocalToGlobal(w, &right, &bottom);
  bp::LocalToGlobal(w, &h, &v);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = h;
  press.v = v;
  press.when = when;
  press.modifiers = modifiers;
  CDropDownListControl& control = selector();
  control.DrawIn(&w, rect);
  control.Track(QDRect{bp::clamp_to_int16(top), bp::clamp_to_int16(left),
                       bp::clamp_to_int16(bottom), bp::clamp_to_int16(right)},
                press);
  return 1;
}

void CSelectorPanel::Draw(void* window, const QDRect& rect) {
  auto* w = static_cast<bp::WindowRef>(window);
  if (w != nullptr) selector().DrawIn(&w, rect);
}

bool CSelectorPanel::GetHelpText(LongPoint /*where*/, std::string* text) {
  if (text == nullptr) return false;
  CDropDownListControl& control = selector();
  *text = control.GetItemLabel(control.SelectedIndex());
  return true;
}

std::unique_ptr<CPalettedBuddy> make_selector_panel(std::string_view data_source) {
  using Which = CSelectorPanel::Which;
  constexpr struct {
    std::string_view source;
    Which which;
  } kPanels[] = {{"Current Brush", Which::kCategory},
                 {"Current Variant", Which::kVariant},
                 {"Current Brush Look", Which::kLook},
                 {"Current Script", Which::kScript}};
  for (const auto& p : kPanels)
    if (data_source == p.source) return std::make_unique<CSelectorPanel>(p.which);
  return nullptr;
}

}  // namespace palettes
