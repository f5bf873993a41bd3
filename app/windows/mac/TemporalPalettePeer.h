// The round palette's drawing side: the disc with its shadow and the close
// and pin buttons drawn once into cached images, their shapes for the hit
// test, the square inside the disc that the widgets are laid out in, and
// the fixed greys of the widgets inside.
//
// The three images and three shapes are dropped together whenever the
// frame changed and rebuilt when next needed; during a live resize the
// cached images are stretched instead. Before the first Draw only the coarse
// edge codes answer. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/framework/DrawingTraits.h"
#include "app/windows/TemporalPalette.h"
#include "platform/toolbox/cg/geometry.h"

namespace Quarn::Brushwerk::Framework::Mac {

class TemporalPalette : public Framework::TemporalPalette, public Utility::DrawingTraits {
 public:
  using CGRect = bw::platform::cg::CGRect;
  using Image = std::unique_ptr<bw::platform::cg::Context>;

  explicit TemporalPalette(Framework::CustomWindow* window)
      : Framework::TemporalPalette(window), Utility::DrawingTraits(nullptr) {}

  bool FrameChanged(bool force) override;
  // Close button 9, pin button 12, body 0, else the edge by thirds.
  int8_t HitTest(const Point& point) override;
  // The square the window resizes by: 0.1 and 0.148 of the frame's height
  // in from its corner, 0.8 of the height less the outline wide.
  Rect GetFrameRect() override;
  // The body's square, rebuilt first, each field truncated.
  Rect GetLocalBounds() override;
  void Draw(bw::platform::cg::Context* context) override;
  const bw::platform::cg::Path* GetShapePath() override;
  // Background and foreground are opaque grey 216 and grey 63; the other
  // roles are the palette's own traits (no owner).
  Utility::ColorARGB GetColor(ColorRole role, Utility::ColorARGB fallback) override;

  // The side of the two buttons for a frame `height` pixels high.
  static int32_t ButtonSize(int32_t height);
  const bw::platform::cg::Context* GetBodyImage() const { return bodyImage_.get(); }
  const bw::platform::cg::Context* GetCloseImage() const { return closeImage_.get(); }
  const bw::platform::cg::Context* GetPinImage() const { return pinImage_.get(); }
  const CGRect& GetBodyRect() const { return bodyRect_; }
  // How often the disc image was rendered (tests and benchmarks).
  uint32_t BodyRenderCount() const { return bodyRenders_; }

 private:
  void DropCaches();
  void BuildBodyPath();
  // A disc of side `side` with its shadow, outlined `line` wide.
  static Image MakeDiscImage(int32_t side, double line, double shadowOffset);
  // A button face: a small disc and the symbol `drawSymbol` draws on it.
  template <typename Symbol>
  static Image MakeButtonImage(int32_t side, Symbol drawSymbol);

  Image bodyImage_;
  Image closeImage_;
  Image pinImage_;
  std::optional<bw::platform::cg::Path> closePath_;
  std::optional<bw::platform::cg::Path> pinPath_;
  std::optional<bw::platform::cg::Path> bodyPath_;
  CGRect bodyRect_{};
  uint32_t bodyRenders_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
