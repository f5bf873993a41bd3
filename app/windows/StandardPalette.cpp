#include "app/windows/StandardPalette.h"

#include <cmath>

#include "app/framework/DisplayRects.h"
#include "app/windows/CustomWindow.h"

namespace Quarn::Brushwerk::Framework {

namespace standard_palette_detail {

bool SameRect(const IFrameworkObject::Rect& a, const IFrameworkObject::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace standard_palette_detail

StandardPalette::StandardPalette(CustomWindow* window)
    : Mac::CustomType(window), Utility::DrawingTraits(nullptr) {
  SetScales(0.7f, 0.9f, 0.3f);
}

bool StandardPalette::FrameChanged(bool force) {
  CustomWindow* window = GetWindow();
  if (window == nullptr) return force;
  const Rect frame = window->GetContentFrame();
  bool changed = force;
  if (!force && !window->IsResizing())
    changed = !standard_palette_detail::SameRect(frame, contentFrame_);
  contentFrame_ = frame;
  return changed;
}

StandardPalette::Rect StandardPalette::GetFrameRect() {
  CustomWindow* window = GetWindow();
  Rect frame = window != nullptr ? window->GetContentFrame() : Rect{};
  const auto inset = static_cast<int32_t>(frameWidth_);
  Utility::InflateRect(frame, -inset, -inset);
  return frame;
}

int8_t StandardPalette::HitTestFrame(const Point& point) {
  const Rect r = GetFrameRect();
  const bool inside =
      point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height;
  return inside ? kPartBody : kPartNone;
}

StandardPalette::Size StandardPalette::ComputeSize(const Utility::Rect& display, float scale,
                                                   Size& stored) {
  CustomWindow* window = GetWindow();
  if (window == nullptr) return stored;
  const float ratio = window->GetAspectRatio();
  const int32_t none = Utility::kUnsetLength;
  const uint8_t dock = window->GetDock();
  // Single precision throughout, so 0.9 of 1440 is 1296 and not 1295.
  if (dock == Object::kDockTop || dock == Object::kDockBottom) {
    Size size{static_cast<int32_t>(static_cast<float>(display.width) * scale), 0};
    ClampSize(size, GetLimitMinimum(), none, GetLimitMaximum(), none);
    size.y = static_cast<int32_t>(static_cast<float>(size.x) / ratio);
    stored = size;
  } else if (dock == Object::kDockLeft || dock == Object::kDockRight) {
    Size size{0, static_cast<int32_t>(static_cast<float>(display.height) * scale)};
    ClampSize(size, none, GetLimitMinimum(), none, GetLimitMaximum());
    size.x = static_cast<int32_t>(static_cast<float>(size.y) * ratio);
    stored = size;
  }
  return stored;
}

StandardPalette::Size StandardPalette::GetMaximumSize() {
  Utility::Rect usable;
  Utility::GetUsableDisplayRect(usable);
  return ComputeSize(usable, GetMaximumScale(), maximumSize_);
}

StandardPalette::Size StandardPalette::GetMinimumSize() {
  Utility::Rect main;
  Utility::GetMainDisplayRect(main);
  return ComputeSize(main, GetMinimumScale(), minimumSize_);
}

StandardPalette::Size StandardPalette::GetDefaultSize() {
  Utility::Rect usable;
  Utility::GetUsableDisplayRect(usable);
  const Size size = ComputeSize(usable, GetDefaultScale(), defaultSize_);
  const Size minimum = GetMinimumSize();
  if (minimum.x > size.x || minimum.y > size.y) return minimum;
  return size;
}

void StandardPalette::UpdateSizes() {
  GetDefaultSize();
  GetMaximumSize();
  GetMinimumSize();
}

void StandardPalette::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  CustomTypeWithAnimation::ReadLayoutAttributes(attributes);
  Utility::Rect main;
  Utility::GetMainDisplayRect(main);
  frameWidth_ = static_cast<float>(static_cast<int32_t>(static_cast<double>(main.height) * 0.005));
}

}  // namespace Quarn::Brushwerk::Framework
