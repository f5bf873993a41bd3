#include "app/palettes/BrushSelectorPanels.h"

#include <string>

#include "app/palettes/BrushSelectors.h"
#include "app/palettes/DropDownList.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace palettes {

namespace bp = bw::platform;

CDropDownListControl& CBrushSelectorPanel::selector() const {
  if (which_ == Which::kCategory) return get_brush_category_selector();
  return get_brush_variant_selector();
}

int32_t CBrushSelectorPanel::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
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

void CBrushSelectorPanel::Draw(void* window, const QDRect& rect) {
  auto* w = static_cast<bp::WindowRef>(window);
  if (w != nullptr) selector().DrawIn(&w, rect);
}

bool CBrushSelectorPanel::GetHelpText(LongPoint /*where*/, std::string* text) {
  if (text == nullptr) return false;
  CDropDownListControl& control = selector();
  *text = control.GetItemLabel(control.SelectedIndex());
  return true;
}

std::unique_ptr<CPalettedBuddy> make_brush_selector_panel(std::string_view data_source) {
  if (data_source == "Current Brush")
    return std::make_unique<CBrushSelectorPanel>(CBrushSelectorPanel::Which::kCategory);
  if (data_source == "Current Variant")
    return std::make_unique<CBrushSelectorPanel>(CBrushSelectorPanel::Which::kVariant);
  return nullptr;
}

}  // namespace palettes
