// The native side of the divider: a user pane at the window's root of its
// native parent, painted as a line with round ends, a bracket open to the
// left, or four gripper dots. It takes no input of its own; its only event
// is the draw request. A divider whose line width is not above 0 stays
// hidden. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Divider.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Divider : public Framework::Divider, public EventHandler {
 public:
  explicit Divider(IFrameworkObject* parent) : Framework::Divider(parent) {}
  ~Divider() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t GetNormalWidth() override { return GetOrientation() == kVertical ? 4 : 27; }
  int32_t GetNormalHeight() override { return GetOrientation() == kVertical ? 42 : 11; }

  // --- EventHandler ---
  OSStatus Draw(CGContextRef context) override;
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

 private:
  ControlRef control_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
