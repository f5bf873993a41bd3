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
// A user pane draws itself in nine layers (Draw): background, the underlay
// tinted with the foreground colour, the state's background, the picture
// (a list item's bordered picture), the caption, the state overlay, the
// image overlay, the badge and the border. Pictures are placed by the
// framework's ComputeImagePlacement in a y-up space. What the peer derives
// (the tinted underlay, the list-item pictures, the overlay's glows) is made
// once and kept, so that a redraw only composites: the underlay until the
// control is resized, the list-item pictures until they are built again,
// the glows until the pictures change (UpdateNativeImage).
//
// The button's rectangle is kept in its window's content coordinates:
// x, y plus the parent's client origin (an embedded button's at its own
// x, y within the parent's control). A peer whose parent is no native
// object makes no control; every native call then sees null. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/mac/Color.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/HoldTimer.h"
#include "platform/toolbox/controls.h"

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
  // The caption's theme width plus the normal height (at least the normal
  // width with text style bit 0x40), the normal height.
  Utility::Size GetCaptionSize() override;

  // --- Framework::Button ---
  void Refresh() override;
  void StartHoldTimer() override;
  void StopHoldTimer() override;
  // The framework names the two picture hooks ApplyImage and
  // BuildStatePictures; the peer's work is UpdateNativeImage and
  // BuildListItemImages.
  void ApplyImage() override { UpdateNativeImage(); }
  void BuildStatePictures() override { BuildListItemImages(); }
  // The control's bounds on the desktop: moved by the owning window's
  // content origin (the bounds are content coordinates).
  Rect GetScreenBounds() override;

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
  // A bevel button shows its picture (the disabled one while disabled);
  // then Refresh. The overlay's glows are made again at the next drawing.
  void UpdateNativeImage();
  // The three bordered pictures of an image-list entry (hover, active and
  // pressed, every other state), from the state-0 picture at the button's
  // size; image lists ask for them, which makes the button a list item.
  void BuildListItemImages();
  // The list-item picture of a state; null before BuildListItemImages or
  // when it could not be made.
  Utility::NativePicture* GetListItemImage(uint8_t state) const;
  // A new picture (the caller's) of the middle of `picture` at the
  // button's size with corners of radius 5; null for no picture or when
  // a bitmap cannot be made.
  Utility::NativePicture* MakeRoundedImage(const Utility::NativePicture* picture);
  // Whether a window point (content coordinates) falls on the badge's
  // corner: right edge (alignment 4), top right (5) or top left (6).
  bool HitsBadge(QDPoint where);
  // An embedded button passes drags over it to its container's drag area.
  void EnableDragTracking() override;
  const Utility::NativePicture* GetTintedUnderlay() const { return tintedUnderlay_.get(); }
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
  // Draws `picture` upright at its placement: `align`, `inset` and `scale`
  // as ComputeImagePlacement takes them.
  void DrawImage(CGContextRef context, Utility::NativePicture* picture, uint8_t align, float inset,
                 float scale);
  Utility::NativePicture* TintedUnderlay();
  Utility::NativePicture* OverlayBackground(uint8_t state);
  // A click or press over the badge clicks the badge alone.
  bool RouteToBadge(QDPoint where);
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
  // Inside the framework's ApplyBounds, whose SetBounds comes back here.
  bool applyingFrameworkBounds_ = false;
  bool listItem_ = false;
  std::unique_ptr<Utility::NativePicture> tintedUnderlay_;
  std::array<std::unique_ptr<Utility::NativePicture>, 3> listItemPictures_;
  // Hover and pushed glows of the image overlay; made once each.
  std::array<std::unique_ptr<Utility::NativePicture>, 2> overlayBackgrounds_;
};

// How many peers found no native parent and made no control (each is
// logged once).
size_t peers_without_native_parent();
void reset_button_peers_for_tests();

}  // namespace Quarn::Brushwerk::Framework::Mac
