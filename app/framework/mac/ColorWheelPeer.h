// The native side of the framework colour wheel: a user pane over the
// parent's whole client area, four cached images (coloured and grey ring
// and triangle, d x d pixels with d the pane's smaller side), the painting
// and the routing of the window's mouse events to the framework tracking.
//
// The images hold 4 bytes a pixel, alpha, red, green, blue, the colour
// premultiplied; a pixel no renderer writes stays transparent. A new d
// frees all four, a new hue only the coloured triangle; missing images are
// rendered at the next paint. A change of the colour or of the look does
// not paint at once: it invalidates the pane, and the pane's draw event
// paints the whole wheel, so a translucent background never stacks.
//
// Everything is in the pane's own pixels, y down, as the framework wheel's
// geometry is. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/ColorWheel.h"

namespace Quarn::Brushwerk::Framework::Mac {

class ColorWheel : public Framework::ColorWheel, public EventHandler {
 public:
  enum Image { kColourRing, kGreyRing, kColourTriangle, kGreyTriangle, kImageCount };

  explicit ColorWheel(IFrameworkObject* parent);
  ~ColorWheel() override;

  // --- Object ---
  void Create() override;
  void Relayout() override;

  // --- Framework::ColorWheel ---
  void PlotRingPixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue,
                     bool colourful) override;
  void PlotTrianglePixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                         uint8_t blue, bool colourful) override;
  void RefreshAppearance() override;

  // --- EventHandler ---
  OSStatus Draw(CGContextRef context) override;
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

  // Fits the wheel to the parent's client area.
  void FitToParent();
  // Renders what is missing and paints the wheel into `context` (pane
  // pixels); nothing without the coloured ring and triangle.
  void DrawWheel(CGContextRef context);
  void DrawMarkers(CGContextRef context);
  void FreeImages();

  // The image's bytes (null when not built) and how often it was rendered.
  const uint8_t* ImageBytes(Image image) const { return images_[image].get(); }
  int32_t ImageBuilds(Image image) const { return builds_[image]; }

 private:
  void Plot(Image image, int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
            uint8_t blue);
  // The coloured look: the bound enabled source is true, or the window is
  // active.
  bool IsColourful() const;

  ControlRef control_ = nullptr;
  bool tracking_ = false;  // a press that hit the ring or the triangle
  std::unique_ptr<uint8_t[]> images_[kImageCount];
  int32_t builds_[kImageCount] = {0, 0, 0, 0};
};

}  // namespace Quarn::Brushwerk::Framework::Mac
