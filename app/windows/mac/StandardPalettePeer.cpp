#include "app/windows/mac/StandardPalettePeer.h"

#include <cmath>
#include <numbers>

#include "app/framework/DisplayRects.h"
#include "app/windows/CustomWindow.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace standard_palette_mac_detail {

namespace cg = bw::platform::cg;
using CGRect = cg::CGRect;

CGRect Inset(const CGRect& r, double dx, double dy) {
  return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}

CGRect Offset(const CGRect& r, double dx, double dy) {
  return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}

// Left and top edges inside, right and bottom outside.
bool Holds(const CGRect& r, double x, double y) {
  return r.size.width > 0 && r.size.height > 0 && x >= r.origin.x &&
         x < r.origin.x + r.size.width && y >= r.origin.y && y < r.origin.y + r.size.height;
}

CGRect ToCG(const IFrameworkObject::Rect& r) {
  return {{double(r.x), double(r.y)}, {double(r.width), double(r.height)}};
}

// The packed colours of the two fixed roles, opaque: the top byte is the
// alpha of a word written out as 0xFF...
constexpr uint32_t kBackgroundARGB = 0xFFD8D8D8;
constexpr uint32_t kForegroundARGB = 0xFF3F3F3F;

}  // namespace standard_palette_mac_detail

void StandardPalette::DropCaches() {
  hitPath_.reset();
  frameImage_.reset();
  shapeRect_ = {};
}

bool StandardPalette::FrameChanged(bool force) {
  const bool changed = Framework::StandardPalette::FrameChanged(force);
  if (changed) DropCaches();
  return changed;
}

int8_t StandardPalette::HitTest(const Point& point) {
  using standard_palette_mac_detail::Holds;
  Framework::CustomWindow* window = GetWindow();
  const bool edge = window != nullptr && window->IsDockedTopOrBottom();
  const double x = point.x, y = point.y;
  if (Holds(gripA_, x, y)) return edge ? 1 : 3;
  if (Holds(gripB_, x, y)) return edge ? 4 : 2;
  if (hitPath_ && hitPath_->ContainsPoint(x, y)) return kPartBody;
  return kPartNone;
}

void StandardPalette::BuildFrameGeometry() {
  using namespace standard_palette_mac_detail;
  hitPath_.reset();
  Framework::CustomWindow* window = GetWindow();
  if (window == nullptr) return;
  const double r = GetFrameWidth();
  const CGRect R = ToCG(window->GetContentFrame());
  const uint8_t dock = window->GetDock();
  if (dock == Object::kDockTop) {
    frameRect_ = Offset(Inset(R, 10, 5), 0, -5 - 0.5 * r);
    shapeRect_ = Inset(frameRect_, 2.5 * r, 2.5 * r);
    const CGRect& f = frameRect_;
    gripA_ = {{f.origin.x, f.origin.y}, {10, f.size.height}};
    gripB_ = {{f.origin.x + f.size.width - 10, f.origin.y}, {10, f.size.height}};
  } else if (dock == Object::kDockLeft || dock == Object::kDockRight) {
    const bool left = dock == Object::kDockLeft;
    frameRect_ = Offset(Inset(R, 5, 10), left ? -5 - 0.5 * r : 5 + 0.5 * r, 0);
    shapeRect_ = Inset(frameRect_, r, r);
    if (left)
      shapeRect_.origin.x = 0;
    else
      shapeRect_.origin.x += r;
    const CGRect& f = frameRect_;
    gripA_ = {{f.origin.x, f.origin.y}, {f.size.width, 10}};
    gripB_ = {{f.origin.x, f.origin.y + f.size.height - 10}, {f.size.width, 10}};
  }
  hitPath_.emplace();
  hitPath_->AddRect(shapeRect_);
}

StandardPalette::Rect StandardPalette::GetLocalBounds() {
  BuildFrameGeometry();
  const CGRect& s = shapeRect_;
  return {static_cast<int32_t>(s.origin.x), static_cast<int32_t>(s.origin.y),
          static_cast<int32_t>(s.size.width), static_cast<int32_t>(s.size.height)};
}

const bw::platform::cg::Path* StandardPalette::GetShapePath() {
  return hitPath_ ? &*hitPath_ : nullptr;
}

void StandardPalette::AddFramePath(bw::platform::cg::Context* context, const CGRect& rect) {
  Framework::CustomWindow* window = GetWindow();
  const uint8_t dock = window != nullptr ? window->GetDock() : 0;
  Utility::Rect main;
  Utility::GetMainDisplayRect(main);
  const double c = static_cast<float>(main.height) * 0.01f;
  const double x = rect.origin.x, y = rect.origin.y;
  const double X = x + rect.size.width, Y = y + rect.size.height;
  constexpr double pi = std::numbers::pi;
  if (dock == Object::kDockLeft) {
    context->MoveTo(x, y);
    context->LineTo(X - 2 * c, y);
    context->AddArc(X - c, y + c, c, 3 * pi / 2, 2 * pi);
    context->LineTo(X, Y - 2 * c);
    context->AddArc(X - c, Y - c, c, 0, pi / 2);
    context->LineTo(x, Y);
    context->LineTo(x, y);
  } else if (dock == Object::kDockRight) {
    context->MoveTo(X, y);
    context->LineTo(X, Y);
    context->LineTo(x + 2 * c, Y);
    context->AddArc(x + c, Y - c, c, pi / 2, pi);
    context->LineTo(x, y + 2 * c);
    context->AddArc(x + c, y + c, c, pi, 3 * pi / 2);
    context->LineTo(X, y);
  } else if (dock == Object::kDockTop) {
    context->MoveTo(x, y);
    context->LineTo(X, y);
    context->LineTo(X, Y - c);
    context->AddArc(X - c, Y - c, c, 0, pi / 2);
    context->LineTo(x + c, Y);
    context->AddArc(x + c, Y - c, c, pi / 2, pi);
    context->LineTo(x, y);
  } else {
    return;
  }
  context->ClosePath();
}

std::unique_ptr<bw::platform::cg::Context> StandardPalette::RenderFrameImage(const Rect& frame) {
  namespace cg = bw::platform::cg;
  if (frame.width <= 0 || frame.height <= 0) return nullptr;
  auto image = std::make_unique<cg::Context>(frame.width, frame.height);
  if (!image->IsValid()) return nullptr;
  ++renders_;
  const double r = GetFrameWidth();
  const CGRect outline =
      standard_palette_mac_detail::Offset(frameRect_, -double(frame.x), -double(frame.y));
  AddFramePath(image.get(), outline);
  image->FillPathWithShadow({0.85, 0.85, 0.85, 1}, 0, 2 * r, r, {0, 0, 0, 0.5});
  AddFramePath(image.get(), outline);
  image->StrokePath({0.25, 0.25, 0.25, 1}, r);
  return image;
}

void StandardPalette::Draw(bw::platform::cg::Context* context) {
  if (context == nullptr) return;
  FrameChanged(false);
  context->Clear();
  const Rect& frame = GetContentFrame();
  if (frameImage_ == nullptr) {
    BuildFrameGeometry();
    frameImage_ = RenderFrameImage(frame);
  }
  if (frameImage_ != nullptr)
    context->DrawContextInRect(*frameImage_, frame.x, frame.y, frame.width, frame.height, 1.0);
}

Utility::ColorARGB StandardPalette::GetColor(ColorRole role, Utility::ColorARGB fallback) {
  using namespace standard_palette_mac_detail;
  if (role == kBackground) return Utility::ColorARGB::FromValue(kBackgroundARGB);
  if (role == kForeground) return Utility::ColorARGB::FromValue(kForegroundARGB);
  return Utility::DrawingTraits::GetColor(role, fallback);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
