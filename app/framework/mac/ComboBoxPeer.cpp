#include "app/framework/mac/ComboBoxPeer.h"

#include <algorithm>

#include "app/services/StringTables.h"
#include "platform/toolbox/controls_popup.h"
#include "platform/toolbox/menus.h"

namespace bp = bw::platform;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework::Mac {

ComboBox::~ComboBox() {
  // The command handler goes while the button it sits on still exists.
  RemoveHandlers();
  if (button_ != nullptr) bp::DisposeControl(button_);
  button_ = nullptr;
}

WindowRef ComboBox::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

ut::Rect ComboBox::GetMenuBounds() {
  const Rect f = ObjectFrameInWindow(*this);
  const int32_t d = GetCaption().empty() ? 0 : kCaptionHeight;
  return Rect{f.x, ut::SaturatedLength(int64_t(f.y) + d), f.width, std::max(0, f.height - d)};
}

ut::Rect ComboBox::GetLabelBounds() {
  const Rect f = ObjectFrameInWindow(*this);
  return Rect{f.x, f.y, f.width, kCaptionHeight};
}

void ComboBox::Create() {
  if (WindowRef window = GetWindow()) {
    const QDRect rect = RectToQDRect(GetMenuBounds());
    bp::CreatePopupButtonControl(window, &rect, nullptr, bp::kPopupButtonNoResourceMenu, false, -1,
                                 bp::teCenter, 0, &button_);
    const EventTypeSpec command{bp::kEventClassCommand, bp::kEventCommandProcess};
    InstallControlHandler(1, &command);
    int16_t size = bp::kControlSizeNormal;
    if (GetStyle() == kStyleSmall) {
      bp::ControlFontStyleRec font;
      font.flags = bp::kControlUseFontMask;
      font.font = bp::kControlFontSmallSystemFont;
      bp::SetControlFontStyle(button_, &font);
      size = bp::kControlSizeSmall;
    } else if (GetStyle() == kStyleMini) {
      size = bp::kControlSizeMini;
    }
    bp::SetControlData(button_, bp::kControlEntireControl, bp::kControlSizeTag, sizeof(size),
                       &size);
    bp::SetControl32BitMinimum(button_, 0);
    if (!IsVisibleAtStart()) bp::SetControlVisibility(button_, false, false);
  }
  Framework::ComboBox::Create();
}

void ComboBox::RebuildMenu() {
  if (button_ == nullptr) return;
  bp::MenuRef menu = nullptr;
  bp::CreateNewMenu(-1, bp::kMenuAttrAutoDisable, &menu);
  const StringTables& tables = GetStringTables();
  uint32_t k = 0;
  for (const std::wstring& entry : Entries())
    bp::AppendMenuItemTextWithCFString(menu, ut::GetTableStringWide(tables, entry, L'|'), 0, k++,
                                       nullptr);
  bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
  // The button takes the menu over and disposes of the one it owned.
  bp::SetControlData(button_, bp::kControlEntireControl, bp::kControlPopupButtonOwnedMenuRefTag,
                     bp::kPopupButtonMenuDataSize, &menu);
  bp::SetControl32BitMaximum(button_, int32_t(std::min<size_t>(Entries().size(), INT32_MAX)));
}

void ComboBox::SetSelectedIndex(int16_t index) {
  if (button_ == nullptr) return;
  const int32_t value = int32_t(index) + 1;
  if (value < bp::GetControl32BitMinimum(button_) || value > bp::GetControl32BitMaximum(button_))
    return;
  bp::SetControl32BitValue(button_, value);
}

int16_t ComboBox::GetSelectedIndex() {
  return int16_t(bp::GetControl32BitValue(button_) - 1);
}

void ComboBox::Enable() {
  Object::Enable();
  bp::ActivateControl(button_);
}

void ComboBox::Disable() {
  Object::Disable();
  bp::DeactivateControl(button_);
}

void ComboBox::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (button_ != nullptr) {
    const Rect popup = GetMenuBounds();
    bp::MoveControl(button_, bp::clamp_to_int16(popup.x), bp::clamp_to_int16(popup.y));
    if (width != ut::kUnsetLength && height != ut::kUnsetLength)
      bp::SizeControl(button_, bp::clamp_to_int16(popup.width), bp::clamp_to_int16(popup.height));
  }
  if (IFrameworkObject* label = GetLabel()) label->SetBoundsRect(GetLabelBounds());
}

void ComboBox::GetContentRect(Rect& rect) {
  rect = GetLocalBounds();
  if (button_ == nullptr) return;
  QDRect best{};
  if (bp::GetBestControlRect(button_, &best, nullptr) != bp::kNoErr) return;
  const int32_t best_height = int32_t(best.bottom) - best.top;
  if (rect.height == best_height) return;
  rect.y = ut::SaturatedLength(int64_t(rect.y) + (int64_t(rect.height) - best_height) / 2);
  rect.height = best_height;
}

OSStatus ComboBox::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassCommand ||
      bp::GetEventKind(event) != bp::kEventCommandProcess)
    return bp::kEventNotHandledErr;
  bp::HICommand command;
  if (bp::GetEventParameter(event, bp::kEventParamDirectObject, bp::typeHICommand, &command) !=
      bp::kNoErr)
    return bp::kEventNotHandledErr;
  // A command that names no menu item chooses nothing: writing "none" into
  // a text source would erase the user's value.
  if (command.menu.menuItemIndex == 0) return bp::kEventNotHandledErr;
  CommitSelection(int16_t(std::min<int32_t>(command.menu.menuItemIndex - 1, INT16_MAX)));
  return bp::kNoErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
