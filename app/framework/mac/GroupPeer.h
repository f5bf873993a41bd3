// The native sides of the framework's grouping widgets.
//
// Mac::Group ("group") is a layout device that draws nothing: with
// "border" true at creation it owns one untitled primary group box control
// framing its area, which children that honour EmbedsChildren (the radio
// button) embed into. It shifts its children's client origin to its own
// place in the window and passes every relayout on to them.
//
// Mac::GroupBox ("groupbox") is a secondary group box control titled with
// the caption, whose look the peer draws itself: a flat frame fill (left out
// when a gradient-one colour is defined) and a filled and stroked rounded
// rectangle inset by the stroke width; with "constrain-square" the control
// is the largest square centred in the widget's area. The caption is never
// drawn. Its children stay at the window's root.
//
// Both carry Show and Hide to their control, so a hidden frame neither
// shows nor takes clicks. Without a native parent neither makes a control.
// Main thread only.
#pragma once

#include "app/framework/mac/DragArea.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Group.h"
#include "app/framework/widgets/GroupBox.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Group : public Framework::Group, public IMacObject {
 public:
  explicit Group(IFrameworkObject* parent) : Framework::Group(parent) {}
  ~Group() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  Point GetClientOrigin() override;
  void Relayout() override;
  void Show() override;
  void Hide() override;

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return true; }

 private:
  ControlRef control_ = nullptr;
};

// A drop area too: a widget that takes drops (the image list) hands the box
// its target.
class GroupBox : public Framework::GroupBox, public DragDrop::Mac::DragArea {
 public:
  explicit GroupBox(IFrameworkObject* parent) : Framework::GroupBox(parent), DragArea(this) {}
  ~GroupBox() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  Point GetClientOrigin() override;
  void Show() override;
  void Hide() override;

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus Draw(CGContextRef context) override;

  // The default colours, as pixel words.
  static constexpr uint32_t kDefaultFramePixel = 0x00F2F2F2;
  static constexpr uint32_t kDefaultThinBorderPixel = 0x00BEBEBE;
  static constexpr uint32_t kDefaultBackgroundPixel = 0x00000000;

 private:
  ControlRef control_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
