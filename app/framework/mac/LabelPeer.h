// The native side of the framework label: one static text control at the
// root of the parent's window, never embedded. The text style decides the
// control's settings: wrap makes it multi-line and untruncated, anything
// else one line truncated at its end; h-center centres, right flushes
// right, everything else flushes left. "font-size" becomes the font size
// (0 without one), and the colour follows the look: foreground normally,
// hot-track when highlighted, selected when pressed (each falling back to
// the foreground, itself to opaque black), the disabled colour when
// disabled, falling back to the grey (1 - disabled shade) x 217.
//
// A label with "onClick" is clickable: a tracking area over its control
// tells it when the pointer enters and leaves; while the pointer is inside,
// a mouse-down is the label's press (the window still sees it) and a
// mouse-up its release and click, which the label consumes. Without
// "retain-focus" a click counts "painting-focus-count" up. A hidden label
// ignores the mouse.
//
// The control is made at the label's own x, y and moved to its place in
// the parent by SetBounds. A peer whose parent is no native object makes
// no control. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/framework/DrawingTraits.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Label.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::Framework::Mac {

// Merges one text-style flag into a style word: a flag of the horizontal
// (1, 2, 4), mode (8 ... 128) or vertical (256, 512, 1024) group replaces
// its group; any other value (a combination, 0, negative) is or-ed in.
uint32_t MergeTextStyle(uint32_t style, int16_t flag);
// The disabled text's grey when no disabled colour is found: opaque
// (1 - shade) x 217, truncated.
Utility::ColorARGB DisabledTextGrey(float shade);
// teCenter for h-center, else teFlushRight for right, else teFlushLeft.
int16_t JustificationFor(int16_t style);

class Label : public Framework::Label, public EventHandler {
 public:
  explicit Label(IFrameworkObject* parent);
  ~Label() override;

  // --- Object ---
  void Create() override;
  void Show() override {
    Framework::Label::Show();
    bw::platform::ShowControl(control_);
  }
  void Hide() override {
    Framework::Label::Hide();
    bw::platform::HideControl(control_);
  }
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  Utility::Size GetCaptionSize() override;
  void SetCaption(const std::wstring& text) override;

  // --- Framework::Label ---
  void SetFont(int32_t size, uint16_t style) override;
  // Takes effect at the next Disable.
  void SetDisabledShade(float shade) override { StoreDisabledShade(shade); }
  void RefreshAppearance() override;

  // --- IMacObject, EventHandler ---
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

  bool IsPointerInside() const { return pointerInside_; }
  bw::platform::HIViewTrackingAreaRef GetTrackingArea() const { return trackingArea_; }

 private:
  void ResetTrackingArea();
  void ApplyFontSize(int16_t size);
  void ApplyJustification(int16_t style);
  void ApplyTextColor(const Utility::ColorARGB& color);
  void AddToFocusCount();

  ControlRef control_ = nullptr;
  bw::platform::HIViewTrackingAreaRef trackingArea_ = nullptr;
  bool pointerInside_ = false;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
