// The native side of the framework colour mixer control: a user pane that
// shows the middle of the mixer pad, a premultiplied copy of the shown part
// (4 bytes a pixel: alpha, red, green, blue; rows top first), the routing of
// the window's mouse events to the pad in pad coordinates (y up from the
// pane's bottom edge) and the current mixer tool's cursor over the pane.
//
// The copy is made at the first draw after the pad exists and again after
// every change of size; between draws the framework control copies the
// rectangles the pad reports changed. Image row 0 shows the pad row at the
// origin and is drawn at the pane's bottom, so the picture and the mouse
// agree on the pad's upward y. A pane larger than the pad reads from the
// pad's first row and column and shows white beyond its edges.
//
// The pane stays where the layout puts it: its own x and y are parent
// relative, and only the native pane is moved to the window position.
// Points are the window's content coordinates, as the pane's bounds are.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/ColorMixerControl.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

// The window's "the cursor may need changing" event, sent with the pointer
// in content coordinates ('wmou', a QDPoint).
using bw::platform::kEventWindowCursorChange;

class ColorMixerControl : public Framework::ColorMixerControl, public EventHandler {
 public:
  explicit ColorMixerControl(IFrameworkObject* parent);
  ~ColorMixerControl() override;

  // --- Object ---
  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void RefreshAppearance() override;
  // Carried to the pane: a hidden pane neither draws nor takes the mouse,
  // and a disabled one takes no press and shows no tool cursor.
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;

  // --- Framework::ColorMixerControl ---
  void UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;

  // --- EventHandler ---
  OSStatus Draw(CGContextRef context) override;
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

  // The pad point of a window content point.
  void WindowToPad(int32_t h, int32_t v, int32_t* x, int32_t* y);
  // The view image (null before the first draw with a pad).
  const uint8_t* ImageBytes() const { return image_.get(); }
  bool IsTracking() const { return tracking_; }

 private:
  // A pane hidden or disabled during a stroke hears no release: the stroke
  // ends there, at the last pad point it reached.
  void EndTracking();

  ControlRef control_ = nullptr;
  std::unique_ptr<uint8_t[]> image_;
  bool tracking_ = false;
  int32_t lastX_ = 0, lastY_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
