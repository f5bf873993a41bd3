#include "platform/toolbox/controls_popup.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/theme.h"

namespace bw::platform {

namespace popup_button_detail {

PopupButtonState* state_of(ControlRef control) {
  return control != nullptr && control->kind == ControlKind::kPopupButton ? control->popup.get()
                                                                          : nullptr;
}

void take_menu(ControlRef control, MenuRef menu, bool owned) {
  PopupButtonState* s = state_of(control);
  if (s->menu != menu && s->owned) DisposeMenu(s->menu);
  s->menu = menu;
  s->owned = owned && menu != nullptr;
  ++control->redraw_requests;
}

OSStatus send(EventRef event, EventTargetRef target) {
  return target != nullptr ? SendEventToEventTarget(event, target) : kEventNotHandledErr;
}

}  // namespace popup_button_detail

namespace pbd = popup_button_detail;

OSStatus CreatePopupButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int16_t menu_id, bool variable_width, int16_t title_width,
                                  int16_t title_justification, uint8_t title_style,
                                  ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  const OSStatus status = CreatePushButtonControl(window, bounds, title, out);
  if (status != kNoErr) return status;
  ControlRef control = *out;
  control->kind = ControlKind::kPopupButton;
  control->visible = true;
  control->popup = std::make_shared<PopupButtonState>();
  control->popup->variable_width = variable_width;
  control->popup->title_width = title_width;
  control->popup->title_justification = title_justification;
  control->popup->title_style = title_style;
  if (menu_id != kPopupButtonNoResourceMenu) {
    control->popup->menu = GetMenuHandle(menu_id);
    SetControl32BitMaximum(control, CountMenuItems(control->popup->menu));
  }
  return kNoErr;
}

OSStatus set_popup_button_data(ControlRef control, uint32_t tag, size_t size, const void* data) {
  if (pbd::state_of(control) == nullptr) return kControlDataNotSupportedErr;
  if ((tag != kControlPopupButtonOwnedMenuRefTag && tag != kControlPopupButtonMenuRefTag) ||
      size != kPopupButtonMenuDataSize)
    return kControlDataNotSupportedErr;
  MenuRef menu = nullptr;
  std::memcpy(&menu, data, kPopupButtonMenuDataSize);
  pbd::take_menu(control, menu, tag == kControlPopupButtonOwnedMenuRefTag);
  return kNoErr;
}

OSStatus get_popup_button_data(ControlRef control, uint32_t tag, size_t size, void* data,
                               size_t* actual) {
  PopupButtonState* s = pbd::state_of(control);
  if (s == nullptr) return kControlDataNotSupportedErr;
  if ((tag != kControlPopupButtonOwnedMenuRefTag && tag != kControlPopupButtonMenuRefTag) ||
      size != kPopupButtonMenuDataSize)
    return kControlDataNotSupportedErr;
  std::memcpy(data, &s->menu, kPopupButtonMenuDataSize);
  if (actual != nullptr) *actual = size;
  return kNoErr;
}

void dispose_popup_button_menu(ControlRef control) {
  PopupButtonState* s = pbd::state_of(control);
  // Not from the state's destructor: at exit the menus may be gone first.
  if (s != nullptr && s->owned) DisposeMenu(s->menu);
  if (s != nullptr) s->menu = nullptr;
}

void popup_button_best_rect(ControlRef control, QDRect* best) {
  ThemeMetric metric = kThemeMetricPopupButtonHeight;
  if (control->size == kControlSizeSmall) metric = kThemeMetricSmallPopupButtonHeight;
  if (control->size == kControlSizeMini) metric = kThemeMetricMiniPopupButtonHeight;
  int32_t height = 20;
  GetThemeMetric(metric, &height);
  best->bottom = clamp_to_int16(int32_t(best->top) + height);
}

MenuRef popup_button_menu(ControlRef control) {
  PopupButtonState* s = pbd::state_of(control);
  return s != nullptr ? s->menu : nullptr;
}

std::wstring popup_button_shown_text(ControlRef control) {
  MenuRef menu = popup_button_menu(control);
  const int32_t value = GetControl32BitValue(control);
  if (menu == nullptr || value < 1 || value > CountMenuItems(menu)) return {};
  return GetMenuItemTextWide(menu, uint16_t(value));
}

OSStatus track_popup_button(Window* window, ControlRef control) {
  PopupButtonState* s = pbd::state_of(control);
  if (window == nullptr || s == nullptr) return kParamErr;
  // The menu opens on the press and tracks the rest of it.
  MenuRef menu = s->menu;
  if (menu == nullptr || CountMenuItems(menu) == 0) return kNoErr;
  int32_t left = control->bounds.left, top = control->bounds.bottom;
  LocalToGlobal(window, &left, &top);
  const int32_t choice =
      PopUpMenuSelect(menu, top, left, int16_t(std::max(GetControl32BitValue(control), 1)));
  const auto item = uint16_t(choice & 0xFFFF);
  // The menu may be gone with a handler of the choice; the choice is read
  // first.
  if (item == 0 || item > CountMenuItems(menu) || !IsMenuItemEnabled(menu, item)) return kNoErr;
  SetControl32BitValue(control, item);
  HICommand command;
  command.attributes = kHICommandFromMenu;
  command.commandID = GetMenuItemCommandID(menu, item);
  command.menu.menuRef = menu;
  command.menu.menuItemIndex = item;
  EventRef event = nullptr;
  CreateEvent(kEventClassCommand, kEventCommandProcess, &event);
  SetEventParameter(event, kEventParamDirectObject, typeHICommand, command);
  if (pbd::send(event, GetControlEventTarget(control)) == kEventNotHandledErr)
    pbd::send(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
  // A command handler may have disposed of the button.
  if (!IsValidControlHandle(control)) return kNoErr;
  EventRef hit = nullptr;
  CreateEvent(kEventClassControl, kEventControlHit, &hit);
  SetEventParameter(hit, kEventParamDirectObject, typeControlRef, control);
  SendEventToEventTarget(hit, GetControlEventTarget(control));
  ReleaseEvent(hit);
  return kNoErr;
}

}  // namespace bw::platform
