// The window type of palettes docked against a screen edge: a panel whose
// length follows the display (a share of its width when docked at the top,
// of its height at the left or right) and whose thickness follows from the
// window's aspect ratio, resized by a grip at each end, activated by a click
// on its body and never moved by dragging. Always pinned; it fades as every
// animated type does.
//
// This part computes the sizes, the outline width and the coarse frame
// test, and remembers the content frame it last saw; the drawing side
// (app/windows/mac/StandardPalettePeer.h) builds the geometry, draws and
// caches the frame and answers the colours of the widgets inside.
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/framework/DrawingTraits.h"
#include "app/windows/AnimatedWindowType.h"

namespace Quarn::Brushwerk::Framework {

class StandardPalette : public Mac::CustomType, public Utility::DrawingTraits {
 public:
  explicit StandardPalette(CustomWindow* window);

  // True when forced; during a live resize false (the cached frame is
  // stretched); otherwise whether the content frame moved or changed size.
  // The frame seen is remembered in every case.
  bool FrameChanged(bool force) override;
  // 11 inside GetFrameRect, edges included; -1 elsewhere.
  int8_t HitTestFrame(const Point& point) override;
  Rect GetFrameRect() override;
  void UpdateSizes() override;
  // The default, or the minimum when that is wider or taller.
  Size GetDefaultSize() override;
  Size GetMaximumSize() override;
  Size GetMinimumSize() override;
  // The animated type's attributes, then the outline width from the main
  // display's height.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;

  float GetFrameWidth() const { return frameWidth_; }
  const Rect& GetContentFrame() const { return contentFrame_; }

 private:
  // The size along the dock for `display` and `scale`; `stored` unchanged
  // for a dock other than exactly one edge.
  Size ComputeSize(const Utility::Rect& display, float scale, Size& stored);

  float frameWidth_ = 5.0f;
  Rect contentFrame_;
  Size defaultSize_{0, 0};
  Size maximumSize_{0, 0};
  Size minimumSize_{0, 0};
};

}  // namespace Quarn::Brushwerk::Framework
