// The native side of the framework button. One button becomes one of three
// controls, by the framework's kind: a push button ("pushbutton"), a user
// pane that this peer draws and whose mouse handling it does itself
// ("iconic"), or a small bevel button with a centred graphic (every other
// kind). Mouse input becomes the framework button's phases:
//   push and bevel buttons: the control's click, tracked while the button is
//     held; released inside it is a release and a click (dragging off
//     cancels: kPushClickNeedsReleaseInside);
//   user panes: a press (a double click when the count is 2; with
//     "drag-drop" a move of Button::kDragThreshold pixels first turns the
//     press into a drag), the release inside (focus count, mouse up, and a
//     click unless the hold timer fired during this press), and the
//     tracking region's enter and exit.
// The hold timer runs on the event-loop timers, paced by HoldSchedule.
//
// The button's rectangle is kept in its window's content coordinates:
// x, y plus the parent's client origin (an embedded button's at its own
// x, y within the parent's control). A peer whose parent is no native
// object makes no control; every native call then sees null. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/mac/Color.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/HoldTimer.h"
#include "platform/controls.h"

namespace Quarn::Brushwerk::Framework::Mac {

// A push or bevel click counts only when the mouse goes up inside the
// button, so a user can cancel by dragging off it.
inline constexpr bool kPushClickNeedsReleaseInside = true;

class Button : public Framework::Button, public EventHandler {
 public:
  enum : uint8_t { kPhaseClick, kPhasePress, kPhaseRelease, kPhaseCancel };

  explicit Button(IFrameworkObject* parent);
  ~Button() override;

  // --- Object ---
  void Create() override;
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Relayout() override;
  void ApplyBounds() override;
  int32_t GetNormalWidth() override { return GetPushButtonSize().x; }
  int32_t GetNormalHeight() override { return GetPushButtonSize().y; }
  int32_t GetSmallWidth() override { return 30; }
  int32_t GetSmallHeight() override { return 30; }
  int32_t GetToolboxWidth() override { return 48; }
  int32_t GetToolboxHeight() override { return 34; }

  // --- Framework::Button ---
  void Refresh() override;
  void StartHoldTimer() override;
  void StopHoldTimer() override;
  void ApplyImage() override { Refresh(); }

  // --- IMacObject, EventHandler ---
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus Draw(CGContextRef context) override;

  // Width 3.5 times the theme's push-button height (truncated), that height.
  static Utility::Size GetPushButtonSize();
  void OnMouse(uint8_t phase, EventRef event);
  // Own fields back to their start; then ApplyBounds.
  void ResetPeerState();

  const QDRect& GetRectangle() const { return rectangle_; }
  bw::platform::MouseTrackingRef GetTrackingRegion() const { return trackingRegion_; }
  bool IsPressed() const { return pressed_; }

 private:
  static void OnHoldTimerProc(void* self);
  void ArmHoldTimer(uint32_t ticks);
  void UpdateTrackingRegion();
  void AddToFocusCount();
  // The position of ApplyBounds: content coordinates of the window, or
  // parent-control coordinates for an embedded button.
  Point ControlPosition();

  ControlRef control_ = nullptr;
  QDRect rectangle_{0, 0, 0, 0};
  bw::platform::EventLoopTimerRef holdTimer_ = 0;
  HoldSchedule holdSchedule_;
  // Fired during the current press: the click test reads this rather than
  // the running timer, which OnRelease has stopped by then.
  bool heldThisPress_ = false;
  bw::platform::MouseTrackingRef trackingRegion_ = nullptr;
  bool pressed_ = false;
};

// How many peers found no native parent and made no control (each is
// logged once).
size_t peers_without_native_parent();
void reset_button_peers_for_tests();

}  // namespace Quarn::Brushwerk::Framework::Mac
