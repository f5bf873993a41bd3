#include "app/windows/mac/TemporalPalettePeer.h"

#include <cmath>

#include "app/windows/CustomWindow.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace temporal_palette_mac_detail {

namespace cg = bw::platform::cg;

// Single precision widened, as the button size has always been computed
// (a frame 100 high gives 11, not 12).
constexpr float kButtonFactor = 0.12f;
constexpr cg::ColorComponents kDiscFill{0.85, 0.85, 0.85, 1};
constexpr cg::ColorComponents kInk{0.25, 0.25, 0.25, 1};
constexpr cg::ColorComponents kShadow{0, 0, 0, 0.5};
// Opaque: the top byte of these words is the alpha.
constexpr uint32_t kBackgroundARGB = 0xFFD8D8D8;
constexpr uint32_t kForegroundARGB = 0xFF3F3F3F;

cg::CGRect EllipseBox(double x, double y, double s) {
  return {{x + 0.1 * s, y + 0.1 * s}, {0.8 * s, 0.8 * s}};
}

}  // namespace temporal_palette_mac_detail

void TemporalPalette::DropCaches() {
  bodyImage_.reset();
  closeImage_.reset();
  pinImage_.reset();
  closePath_.reset();
  pinPath_.reset();
  bodyPath_.reset();
  bodyRect_ = {};
}

bool TemporalPalette::FrameChanged(bool force) {
  const bool changed = Framework::TemporalPalette::FrameChanged(force);
  if (changed) DropCaches();
  return changed;
}

int8_t TemporalPalette::HitTest(const Point& point) {
  const double x = point.x, y = point.y;
  if (closePath_ && closePath_->ContainsPoint(x, y)) return kPartClose;
  if (pinPath_ && pinPath_->ContainsPoint(x, y)) return kPartPin;
  if (bodyPath_ && bodyPath_->ContainsPoint(x, y)) return kPartMove;
  return HitTestFrame(point);
}

TemporalPalette::Rect TemporalPalette::GetFrameRect() {
  Framework::CustomWindow* window = GetWindow();
  if (window == nullptr) return {};
  const Rect c = window->GetContentFrame();
  const double h = c.height;
  const auto side = static_cast<int32_t>(0.8 * h - GetFrameWidth());
  return {static_cast<int32_t>(c.x + 0.1 * h), static_cast<int32_t>(c.y + 0.148 * h), side, side};
}

void TemporalPalette::BuildBodyPath() {
  Framework::CustomWindow* window = GetWindow();
  if (window == nullptr) return;
  const Rect c = window->GetContentFrame();
  const double h = c.height, f = GetFrameWidth();
  bodyRect_ = {{0.1 * h + c.x + f, 0.1 * h + c.y + 0.048 * h + f},
               {0.8 * h - 2 * f, 0.8 * h - 2 * f}};
  bodyPath_.emplace();
  bodyPath_->AddEllipseInRect(bodyRect_);
}

TemporalPalette::Rect TemporalPalette::GetLocalBounds() {
  BuildBodyPath();
  const CGRect& b = bodyRect_;
  return {static_cast<int32_t>(b.origin.x), static_cast<int32_t>(b.origin.y),
          static_cast<int32_t>(b.size.width), static_cast<int32_t>(b.size.height)};
}

const bw::platform::cg::Path* TemporalPalette::GetShapePath() {
  return bodyPath_ ? &*bodyPath_ : nullptr;
}

int32_t TemporalPalette::ButtonSize(int32_t height) {
  return static_cast<int32_t>(static_cast<double>(height) *
                              static_cast<double>(temporal_palette_mac_detail::kButtonFactor));
}

TemporalPalette::Image TemporalPalette::MakeDiscImage(int32_t side, double line,
                                                      double shadowOffset) {
  using namespace temporal_palette_mac_detail;
  if (side <= 0) return nullptr;
  auto image = std::make_unique<cg::Context>(side, side);
  if (!image->IsValid()) return nullptr;
  const cg::CGRect disc = EllipseBox(0, 0, side);
  image->AddEllipseInRect(disc.origin.x, disc.origin.y, disc.size.width, disc.size.height);
  image->FillPathWithShadow(kDiscFill, 0, shadowOffset, line, kShadow);
  image->AddEllipseInRect(disc.origin.x, disc.origin.y, disc.size.width, disc.size.height);
  image->StrokePath(kInk, line);
  return image;
}

template <typename Symbol>
TemporalPalette::Image TemporalPalette::MakeButtonImage(int32_t side, Symbol drawSymbol) {
  if (side <= 0) return nullptr;
  auto image = std::make_unique<bw::platform::cg::Context>(side, side);
  if (!image->IsValid()) return nullptr;
  const double s = side;
  if (Image disc = MakeDiscImage(side, 0.06 * s, 0.075 * s))
    image->DrawContextInRect(*disc, 0, 0, s, s, 1.0);
  image->SaveState();
  image->SetRGBStrokeColor(0.25, 0.25, 0.25, 1);
  image->SetLineWidth(0.1 * s);
  image->SetLineCap(bw::platform::cg::LineCap::kRound);
  drawSymbol(*image, s);
  image->RestoreState();
  return image;
}

void TemporalPalette::Draw(bw::platform::cg::Context* context) {
  using namespace temporal_palette_mac_detail;
  if (context == nullptr) return;
  FrameChanged(false);
  context->Clear();
  const Rect& frame = GetSavedFrame();
  const double x = frame.x, y = frame.y, H = frame.height, f = GetFrameWidth();
  if (bodyImage_ == nullptr) {
    bodyImage_ = MakeDiscImage(frame.height, f, 2 * f);
    if (bodyImage_ != nullptr) ++bodyRenders_;
    BuildBodyPath();
  }
  if (bodyImage_ != nullptr) context->DrawContextInRect(*bodyImage_, x, y + 0.048 * H, H, H, 1.0);

  const int32_t side = ButtonSize(frame.height);
  const double S = side;
  if (side <= 0) return;

  const double cx = x + 0.7 * S, cy = y + 1.36 * S;
  if (closeImage_ == nullptr) {
    closeImage_ = MakeButtonImage(side, [](cg::Context& image, double s) {
      image.StrokeLineSegments(
          {0.32 * s, 0.32 * s, 0.6735 * s, 0.6735 * s, 0.6735 * s, 0.32 * s, 0.32 * s, 0.6735 * s});
    });
  }
  if (!closePath_) {
    closePath_.emplace();
    closePath_->AddEllipseInRect(EllipseBox(cx, cy, S));
  }
  if (closeImage_ != nullptr)
    context->DrawContextInRect(*closeImage_, cx, cy, S, S, GetCloseButtonAlpha());

  Framework::CustomWindow* window = GetWindow();
  const double currentWidth = window != nullptr ? window->GetContentFrame().width : frame.width;
  const double px = x + (currentWidth - S) / 2, py = y + 0.05 * S;
  if (pinImage_ == nullptr) {
    const bool pinned = IsPinned();
    pinImage_ = MakeButtonImage(side, [pinned](cg::Context& image, double s) {
      if (pinned) {
        image.StrokeLineSegments({0.5 * s, 0.275 * s, 0.5 * s, 0.725 * s});
      } else {
        const double inset = 0.275 * s;
        image.AddEllipseInRect(inset, inset, s - 2 * inset, s - 2 * inset);
        image.StrokePath(kInk, 0.1 * s);
      }
    });
  }
  if (!pinPath_) {
    pinPath_.emplace();
    pinPath_->AddEllipseInRect(EllipseBox(px, py, S));
  }
  if (pinImage_ != nullptr)
    context->DrawContextInRect(*pinImage_, px, py, S, S, GetPinButtonAlpha());
}

Utility::ColorARGB TemporalPalette::GetColor(ColorRole role, Utility::ColorARGB fallback) {
  using namespace temporal_palette_mac_detail;
  if (role == kBackground) return Utility::ColorARGB::FromValue(kBackgroundARGB);
  if (role == kForeground) return Utility::ColorARGB::FromValue(kForegroundARGB);
  return Utility::DrawingTraits::GetColor(role, fallback);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
