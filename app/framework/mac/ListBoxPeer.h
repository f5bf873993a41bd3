// The native side of the framework list ("list"): a one-column list view
// (platform/toolbox/controls_databrowser.h) at the root of the parent's window,
// never embedded, whose rows 1 ... n are the list's shown entries. The peer
// keeps no texts: the browser asks for a row's text when it draws it. A
// pick of a row goes to the list as its shown index, a double click raises
// "onDoubleClick"; the selection cannot be cleared by the user.
//
// Rows are rebuilt only when the number of shown entries changes; either
// way the list's current selection is shown again afterwards, so the
// highlighted row always names the entry "selected" holds. Show and Hide
// change the framework record only. Without a native parent no control is
// made. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/ListBox.h"
#include "platform/toolbox/controls_databrowser.h"

namespace Quarn::Brushwerk::Framework::Mac {

class ListBox : public Framework::ListBox, public EventHandler {
 public:
  // The column's property id.
  static constexpr bw::platform::DataBrowserPropertyID kColumnProperty = 0x6C626369;  // 'lbci'

  explicit ListBox(IFrameworkObject* parent) : Framework::ListBox(parent) {}
  ~ListBox() override;

  void Create() override;
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t GetNormalWidth() override { return 150; }
  int32_t GetSmallWidth() override { return 70; }
  int32_t GetNormalHeight() override { return 150; }

  // The framework list's row operations (its names for showing and reading
  // the selected row).
  void RefreshItems() override;
  void SetSelection(int16_t row) override;
  int16_t GetSelection() override;

  // The object's place in the parent's window and its resolved size, in 64
  // bits with an unset length as 0.
  Rect GetControlFrame();

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return browser_; }
  bool EmbedsChildren() override { return false; }

  static OSStatus ItemDataCallback(ControlRef browser, bw::platform::DataBrowserItemID item,
                                   bw::platform::DataBrowserPropertyID property,
                                   bw::platform::DataBrowserItemDataRef data, bool set_value);
  static void ItemNotificationCallback(ControlRef browser, bw::platform::DataBrowserItemID item,
                                       bw::platform::DataBrowserItemNotification message);

 private:
  ControlRef browser_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
