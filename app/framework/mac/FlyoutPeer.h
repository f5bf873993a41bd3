// The native side of the flyout: the strip's own borderless utility
// window, laid over the flyout's slot in its parent's window and centred on
// it vertically; the flyout's children make their controls at its root.
// Opening shows and activates the window; the strip closes when the window
// loses activation, which a mouse press anywhere outside it brings about
// (the press still goes on to its own target). The visible toolbox button
// stays in the parent's window. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Flyout.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Flyout : public Framework::Flyout, public EventHandler {
 public:
  explicit Flyout(IFrameworkObject* parent) : Framework::Flyout(parent) {}
  ~Flyout() override;

  void Create() override;
  void Show() override;
  void Hide() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;

  // --- EventHandler ---
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  // Mouse presses that reach the application target.
  OSStatus HandleApplicationEvent(EventHandlerCallRef call, EventRef event);
  WindowRef GetWindow() override { return window_; }
  ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }

  // Global top, left, bottom, right of the open strip beside its slot.
  QDRect OpeningRect();

 private:
  WindowRef window_ = nullptr;
  bw::platform::EventHandlerRef applicationHandler_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
