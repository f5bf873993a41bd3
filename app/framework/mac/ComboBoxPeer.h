// The native side of the framework combo ("combo"): a pop-up button
// (platform/toolbox/controls_popup.h) at the root of the parent's window, never
// embedded, owning a menu of the combo's entries, each shown through the
// string tables ("Table|Entry" keys; other texts as they are). The button's
// value is the chosen index + 1 (0: none). With a caption, the caption
// label takes the top 14 pixels of the widget and the button the rest.
//
// A menu choice reaches the combo as the item's index - 1; a command
// without a menu item, or whose command record cannot be read, chooses
// nothing and is left to the toolbox. A menu replaced by a rebuild is
// disposed of by the button and leaves the menu list. Show and Hide change
// the framework record only. Without a native parent no control is made.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/ComboBox.h"

namespace Quarn::Brushwerk::Framework::Mac {

class ComboBox : public Framework::ComboBox, public EventHandler {
 public:
  static constexpr int32_t kCaptionHeight = 14;

  explicit ComboBox(IFrameworkObject* parent) : Framework::ComboBox(parent) {}
  ~ComboBox() override;

  void Create() override;
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t GetNormalWidth() override { return 150; }
  int32_t GetSmallWidth() override { return 70; }
  int32_t GetNormalHeight() override { return 35; }

  // The framework combo's operations: the pop-up's and the caption's
  // rectangles in the window, the menu, the shown index.
  Rect GetMenuBounds() override;
  Rect GetLabelBounds() override;
  void RebuildMenu() override;
  void SetSelectedIndex(int16_t index) override;
  int16_t GetSelectedIndex() override;

  // The local bounds with the button's natural height, centred vertically.
  void GetContentRect(Rect& rect);

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return button_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

 private:
  ControlRef button_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
