// The toolbox side of a custom window, the object a layout's "custom"
// element makes: one borderless overlay window of the type's maximum size
// in a window group of its own under the floating windows' group (so it
// lies above document windows), holding one content view. Mouse events of
// the window become the window's mouse operations (drags measured in
// global pixels since the previous event); the type paints the overlay's
// pixels; the window's alpha is the platform window's. A docked window is
// placed against its screen edge; "point-inside" answers whether a global
// point falls in a shown window.
//
// Drawing: Invalidate paints the overlay at once (platform/cg/
// window_controls.h: the content view's draw event, then every visible
// control in the window, the children's button peers among them, each
// with the window's own drawing context), then copies the pixels to the
// window's surface; an alpha change only changes the window's alpha,
// which the desktop applies when it shows the overlay.
//
// Without a native window (it could not be made) the object lives on and
// SetPosition and Invalidate do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/framework/mac/MacObject.h"
#include "app/windows/AnimatedWindowType.h"
#include "app/windows/CustomWindow.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

class CustomWindow : public Framework::CustomWindow, public EventHandler {
 public:
  // The resize cursor over the parts 1 to 8.
  static constexpr int32_t kResizeCursorId = 216;

  explicit CustomWindow(IFrameworkObject* parent) : Framework::CustomWindow(parent) {}
  ~CustomWindow() override;

  // The window, view, handlers and group; then the object's own creation.
  void Create() override;
  Mac::CustomType* GetType() override;
  // Enabled: 216 over a resize part, the arrow elsewhere; disabled: 0.
  void SetCursorForPart(int8_t part) override;
  // Top, left and right as the edges ask; a bottom dock mirrors the top.
  void DockToScreenEdge() override;
  void Invalidate() override;
  void ApplyAlpha() override;
  void ShowPlatformWindow() override;
  void HidePlatformWindow() override;
  void SetPosition(int32_t x, int32_t y) override;
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  int32_t GetNormalWidth() override { return 333; }
  int32_t GetNormalHeight() override { return 333; }

  // The toolbox's side (platform/toolbox/events.h).
  WindowRef GetWindow() override { return window_; }
  ControlRef GetControl() override { return GetHIView(); }
  bool EmbedsChildren() override { return true; }
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  virtual OSStatus HandleApplicationEvent(EventHandlerCallRef call, EventRef event);
  // The content view's draw: the type paints, then the alpha is applied.
  virtual OSStatus DrawContent(CGContextRef context);
  OSStatus Draw(CGContextRef context) override { return DrawContent(context); }
  WindowRef GetWindowRef() { return window_; }
  ControlRef GetControlRef() { return GetHIView(); }

  bw::platform::WindowGroupRef GetWindowGroupRef() const { return group_; }
  const bw::platform::cg::Context* GetCanvas() const { return canvas_.get(); }
  uint32_t DrawCount() const { return draws_; }

 private:
  bw::platform::WindowRef window_ = nullptr;
  bw::platform::WindowGroupRef group_ = nullptr;
  bw::platform::EventHandlerRef applicationHandler_ = 0;
  int32_t lastDragX_ = 0;
  int32_t lastDragY_ = 0;
  std::unique_ptr<bw::platform::cg::Context> canvas_;
  std::unique_ptr<bw::platform::Surface> surface_;
  uint32_t draws_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
