// The native sides of the framework check box and radio button: one
// toolbox check box or radio button control each, at the object's own x, y
// in its parent's window until SetBounds moves it to its place (the parent's
// client origin added), sized by the object's resolved width and height.
//
// The click reaches the peer as the control's auto-toggle question. A check
// box with a boolean source inverts the source and consumes the question,
// so its mark changes only through the source's notification; without one
// the control toggles itself and nothing is written. A radio button writes
// its "command-id" into the shared text source and leaves the question to
// the toolbox, which turns it on; every radio of the source then sets
// itself from the notification.
//
// Style "small" gives the small control size and the small system font,
// "mini" the mini size, every other style the normal size. Both peers carry
// Show, Hide, Enable and Disable to their control. A peer whose parent is
// no native object makes no control; every native call then sees null. The
// check box stays at the window's root; a radio button is embedded into a
// parent that embeds its children. Main thread only.
#pragma once

#include <string>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/CheckBox.h"
#include "app/framework/widgets/RadioButton.h"

namespace Quarn::Brushwerk::Framework::Mac {

// The toolbox control size of a framework style.
int16_t ControlSizeForStyle(uint8_t style);

class CheckBox : public Framework::CheckBox, public EventHandler {
 public:
  explicit CheckBox(IFrameworkObject* parent) : Framework::CheckBox(parent) {}
  ~CheckBox() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;
  int32_t GetSmallWidth() override { return 100; }
  // The caption's size in the theme font, widened by the box and at least
  // the box's height.
  Utility::Size GetCaptionSize() override;

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

 private:
  ControlRef control_ = nullptr;
};

class RadioButton : public Framework::RadioButton, public EventHandler {
 public:
  explicit RadioButton(IFrameworkObject* parent) : Framework::RadioButton(parent) {}
  ~RadioButton() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;
  Utility::Size GetCaptionSize() override { return GetThemeTextSize(GetCaption()); }
  void SetChecked(bool checked) override;
  bool IsChecked() override;

  // The caption cut at its end to the resolved width less the radio's
  // button and a gap of 5; empty for an empty caption.
  std::wstring MakeTitle();

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

 private:
  ControlRef control_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
