// The native side of the palette: a floating window whose one content view
// paints the background colour, an optional gradient and the border sides;
// the palette's children make their controls at the window's root, in
// front of that view. Framework bounds move and size the window; a
// resizable palette's window changes and a moveable palette's background
// drags are written back into its layout lengths. Palettes that are docked
// or "force-child" sit at the screen origin plus their position and have no
// title bar. An auto-hiding palette checks every 0.1 s (an event-loop timer
// on the toolbox clock) whether it is still the front floating window and
// whether the painting focus moved, and hides when either changed.
//
// The close box hides the palette (through its bound visibility source
// when it has one), so the window lives exactly as long as the peer.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Palette.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Palette : public Framework::Palette, public EventHandler {
 public:
  explicit Palette(IFrameworkObject* parent) : Framework::Palette(parent) {}
  ~Palette() override;

  void Create() override;
  void Show() override;
  void Hide() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Relayout() override;
  // Redraws the content view.
  void Refresh();
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  int32_t GetNormalWidth() override { return 48; }
  int32_t GetNormalHeight() override { return 44; }

  // --- EventHandler ---
  WindowRef GetWindow() override { return window_; }
  ControlRef GetControl() override { return GetHIView(); }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus Draw(CGContextRef context) override;

  // Docked, or "force-child".
  bool IsChildPalette();
  bool HasAutoHideTimer() const { return autoHideTimer_ != 0; }
  static void AutoHideTimerProc(void* palette);

 private:
  void StopAutoHideTimer();

  WindowRef window_ = nullptr;
  bw::platform::EventLoopTimerRef autoHideTimer_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
