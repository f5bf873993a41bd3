// The docked palette's drawing side: the frame geometry (the outline, the
// body the children are laid out in, the two grips), the frame drawn once
// with its drop shadow into a cached image and stretched into the content
// frame on every redraw, the hit test over grips and body, and the fixed
// greys of the widgets inside.
//
// The geometry and the image are caches: dropped whenever the frame
// changed, rebuilt at the next Draw or GetLocalBounds. During a live resize
// nothing is rebuilt; the end of the resize forces one rebuild. Outline and
// hit areas exist for the top, left and right docks; a palette docked at
// the bottom or not docked draws no frame and answers no part. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/windows/StandardPalette.h"
#include "platform/toolbox/cg/geometry.h"

namespace Quarn::Brushwerk::Framework::Mac {

class StandardPalette : public Framework::StandardPalette {
 public:
  using CGRect = bw::platform::cg::CGRect;

  explicit StandardPalette(Framework::CustomWindow* window) : Framework::StandardPalette(window) {}

  bool FrameChanged(bool force) override;
  // In order: gripA 1 (top or bottom dock) or 3, gripB 4 or 2, the body 11,
  // else -1; never the move or close part.
  int8_t HitTest(const Point& point) override;
  // The body, built first, each field truncated.
  Rect GetLocalBounds() override;
  void Draw(bw::platform::cg::Context* context) override;
  const bw::platform::cg::Path* GetShapePath() override;
  // Background and foreground are opaque grey 216 and grey 63 whatever the
  // theme; the other roles are the traits'.
  Utility::ColorARGB GetColor(ColorRole role, Utility::ColorARGB fallback) override;

  const CGRect& GetGripA() const { return gripA_; }
  const CGRect& GetGripB() const { return gripB_; }
  const CGRect& GetShapeRect() const { return shapeRect_; }
  const CGRect& GetOutlineRect() const { return frameRect_; }
  bool HasFrameImage() const { return frameImage_ != nullptr; }
  // How often the frame image was rendered (tests and benchmarks).
  uint32_t RenderCount() const { return renders_; }

  void BuildFrameGeometry();
  // A new image of the content frame's size holding the outline with its
  // shadow; null for an empty frame.
  std::unique_ptr<bw::platform::cg::Context> RenderFrameImage(const Rect& frame);

 private:
  void DropCaches();
  // The outline for `rect` as the current path, rounded on the side away
  // from the screen edge; an empty path for another dock.
  void AddFramePath(bw::platform::cg::Context* context, const CGRect& rect);

  std::unique_ptr<bw::platform::cg::Context> frameImage_;
  CGRect gripA_{};
  CGRect gripB_{};
  std::optional<bw::platform::cg::Path> hitPath_;
  CGRect shapeRect_{};
  CGRect frameRect_{};
  uint32_t renders_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
