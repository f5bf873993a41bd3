#include "app/framework/widgets/ColorWheel.h"

#include <algorithm>
#include <cmath>

#include "app/databinding/TypedDataSource.h"
#include "app/framework/KeyedValues.h"
#include "rip/HlsFloat.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace color_wheel_detail {

constexpr double kInverseTurn = 0.15915494309189535;

// The edge test of the triangle: P is on the inner side of A -> B (or on it).
bool EdgeHolds(ColorWheel::FloatPoint a, ColorWheel::FloatPoint b, float px, float py) {
  return (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y) >= -0.000001f;
}

uint8_t LowByte(double v) {
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

}  // namespace color_wheel_detail

namespace cwd = color_wheel_detail;

ColorWheel::ColorWheel(IFrameworkObject* parent)
    : Object(parent),
      drawingTraits_(parent),
      cosAngle_(std::cos(triangleAngle_)),
      sinAngle_(std::sin(triangleAngle_)),
      tanAngle_(std::tan(triangleAngle_)) {}

void ColorWheel::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  ReadNumber(text("thickness"), thickness_);
  ReadNumber(text("alpha-width"), alphaWidth_);
  ReadNumber(text("angle-width"), angleWidth_);
  ReadNumber(text("crosshair-radius"), crosshairRadius_);
  ReadNumber(text("pen-width"), penWidth_);
  ReadNumber(text("pen-red"), penRed_);
  ReadNumber(text("pen-green"), penGreen_);
  ReadNumber(text("pen-blue"), penBlue_);
}

void ColorWheel::OnDataSourceChanged(db::IDataSource* source) {
  auto* value = dynamic_cast<db::TypedDataSource<uint32_t>*>(source);
  if (value == nullptr) return;
  currentColor_ = value->GetValue();
  RefreshAppearance();
}

void ColorWheel::OnEnabledSourceChanged(db::IDataSource* source) {
  Object::OnEnabledSourceChanged(source);
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  const bool enabled = flag != nullptr && flag->GetValue();
  auto* parent = dynamic_cast<Object*>(GetParent());
  if (enabled) {
    enabledState_ = true;
    if (parent != nullptr) parent->SetInactiveOpacity(enabledParentOpacity_);
  } else {
    if (parent != nullptr) parent->SetInactiveOpacity(disabledParentOpacity_);
    enabledState_ = false;
  }
  RefreshAppearance();
}

void ColorWheel::OnWindowActivated() {
  windowActive_ = true;
  RefreshAppearance();
}

void ColorWheel::OnWindowDeactivated() {
  windowActive_ = false;
  RefreshAppearance();
}

uint32_t ColorWheel::BoundValue() const {
  auto* self = const_cast<ColorWheel*>(this);
  if (auto* value = dynamic_cast<db::TypedDataSource<uint32_t>*>(self->GetDataSource()))
    return value->GetValue();
  // Before a source is bound the wheel keeps to the value it last had.
  return currentColor_;
}

// --- The ring ----------------------------------------------------------------------

bool ColorWheel::OnRing(int32_t dx, int32_t dy) const {
  const double d2 = double(dx) * dx + double(dy) * dy;
  return innerRadiusSquared_ < d2 && d2 < outerRadiusSquared_;
}

uint32_t ColorWheel::RingValueAt(int32_t dx, int32_t dy) const {
  double f = std::atan2(double(dx), double(dy)) * cwd::kInverseTurn;
  if (f < 0) f += 1.0;
  const uint32_t hue = cwd::LowByte(f * 255.0 + 0.5);
  return hue << 24 | (BoundValue() & 0x00FFFF00u);
}

uint32_t ColorWheel::RingColorAt(int32_t dx, int32_t dy) const {
  const uint32_t hue = RingValueAt(dx, dy) >> 24;
  return hls_to_rgb_float(hue << 24 | 255u << 16 | 128u << 8);
}

void ColorWheel::RenderRing(int32_t diameter, double thickness, double alphaWidth, bool colourful) {
  const double width = std::max(1.0, thickness);
  const double soft = std::max(1.0, alphaWidth);
  outerRadius_ = diameter * 0.5 - 2.0;
  innerRadius_ = outerRadius_ - width;
  outerRadiusSquared_ = outerRadius_ * outerRadius_;
  innerRadiusSquared_ = innerRadius_ * innerRadius_;
  centreX_ = centreY_ = static_cast<int32_t>(diameter * 0.5 + 0.5);
  const double mid = innerRadius_ + (outerRadius_ - innerRadius_) * 0.5;
  const double half = width * 0.5;
  for (int32_t x = 0; x < diameter; ++x) {
    for (int32_t y = 0; y < diameter; ++y) {
      const int32_t dx = centreX_ - x, dy = y - centreY_;
      if (!OnRing(dx, dy)) continue;
      uint32_t colour = RingColorAt(dx, dy);
      if (!colourful) colour = ToGrey(colour);
      const double v = half - std::fabs(std::sqrt(double(dx) * dx + double(dy) * dy) - mid);
      const uint8_t alpha =
          v < soft ? static_cast<uint8_t>(std::clamp(v / soft * 255.0, 0.0, 255.0)) : uint8_t(255);
      PlotRingPixel(x, y, alpha, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour),
                    colourful);
    }
  }
}

// --- The triangle ------------------------------------------------------------------

void ColorWheel::ComputeTriangle(int32_t diameter, double thickness) {
  const double c = diameter * 0.5;
  triangleCentre_ = c;
  triangleRadius_ = c - 4.0 - thickness;
  triangleHalfHeight_ = triangleRadius_ * cosAngle_;
  triangleLeftInset_ = triangleRadius_ * sinAngle_;
  const double h = triangleHalfHeight_, k = triangleLeftInset_, r = triangleRadius_;
  triangleVertices_[0] = {float(c - k), float(c + h)};
  triangleVertices_[1] = {float(c + r), float(c)};
  triangleVertices_[2] = {float(c - k), float(c - h)};
}

bool ColorWheel::IsInTriangle(float x, float y) const {
  const FloatPoint* v = triangleVertices_;
  return cwd::EdgeHolds(v[1], v[0], x, y) && cwd::EdgeHolds(v[0], v[2], x, y) &&
         cwd::EdgeHolds(v[2], v[1], x, y);
}

void ColorWheel::TriangleCoordinates(double x, double y, double& s, double& t) const {
  const double c = triangleCentre_, h = triangleHalfHeight_, k = triangleLeftInset_;
  // At the top and bottom points the triangle has no width: the fraction
  // across is 0 there (the division would be 0/0 or x/0).
  const double across = (h - std::fabs(c - y)) / tanAngle_;
  s = across > 0 ? (x - (c - k)) / across : 0.0;
  t = h > 0 ? (y - (c - h)) / (2.0 * h) : 0.0;
}

uint32_t ColorWheel::TriangleValueAt(double x, double y) const {
  return TriangleValueWithHue(x, y, BoundValue() & 0xFF000000u);
}

uint32_t ColorWheel::TriangleValueWithHue(double x, double y, uint32_t hue_bits) const {
  double s = 0, t = 0;
  TriangleCoordinates(x, y, s, t);
  const uint32_t saturation = cwd::LowByte(s * 255.0 + 0.5);
  const uint32_t lightness = cwd::LowByte(255.5 - t * 255.0);
  return hue_bits | saturation << 16 | lightness << 8;
}

uint32_t ColorWheel::TriangleColorAt(double x, double y) const {
  return hls_to_rgb_float(TriangleValueAt(x, y));
}

void ColorWheel::RenderTriangle(int32_t diameter, double thickness, double alphaWidth,
                                bool colourful) {
  PlaceTriangle(diameter, thickness);
  RenderTriangleRows(diameter, alphaWidth, colourful, BoundHueBits(), 0, diameter);
}

void ColorWheel::PlaceTriangle(int32_t diameter, double thickness) {
  ComputeTriangle(diameter, std::max(1.0, thickness));
}

uint32_t ColorWheel::BoundHueBits() const {
  return BoundValue() & 0xFF000000u;
}

void ColorWheel::TriangleBox(int32_t diameter, int32_t& left, int32_t& top, int32_t& right,
                             int32_t& bottom) const {
  // A pixel beside the corners' box fails an edge by far more than the
  // edges' tolerance.
  const FloatPoint* v = triangleVertices_;
  left = std::max<int32_t>(0, int32_t(std::floor(std::min({v[0].x, v[1].x, v[2].x}))) - 1);
  top = std::max<int32_t>(0, int32_t(std::floor(std::min({v[0].y, v[1].y, v[2].y}))) - 1);
  right = std::min<int32_t>(diameter, int32_t(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))) + 2);
  bottom = std::min<int32_t>(diameter, int32_t(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))) + 2);
}

bool ColorWheel::TrianglePointAt(int32_t x, int32_t y, double alphaWidth, uint8_t& alpha,
                                 uint32_t& saturation_lightness) const {
  if (!IsInTriangle(float(x), float(y))) return false;
  const double soft = std::max(1.0, alphaWidth);
  const double e = (triangleVertices_[1].x - x) * tanAngle_ - std::fabs(y - triangleCentre_);
  alpha = e < soft ? static_cast<uint8_t>(std::clamp(e * (255.0 / soft) + 0.5, 0.0, 255.0))
                   : uint8_t(255);
  saturation_lightness = TriangleValueWithHue(x, y, 0);
  return true;
}

void ColorWheel::RenderTriangleRows(int32_t diameter, double alphaWidth, bool colourful,
                                    uint32_t hue_bits, int32_t top, int32_t bottom) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TriangleBox(diameter, x0, y0, x1, y1);
  for (int32_t y = std::max(top, y0); y < std::min(bottom, y1); ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      uint8_t alpha = 0;
      uint32_t value = 0;
      if (!TrianglePointAt(x, y, alphaWidth, alpha, value)) continue;
      uint32_t colour = hls_to_rgb_float(hue_bits | value);
      if (!colourful) colour = ToGrey(colour);
      PlotTrianglePixel(x, y, alpha, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour),
                        colourful);
    }
  }
}

void ColorWheel::ClampToTriangle(float& px, float& py) const {
  const FloatPoint* v = triangleVertices_;
  const bool below = cwd::EdgeHolds(v[0], v[1], px, py);
  const bool above = cwd::EdgeHolds(v[1], v[2], px, py);
  const float x = std::min(v[1].x, std::max(v[0].x, px));
  const float y = std::min(v[0].y, std::max(v[2].y, py));
  px = x;
  const double c = triangleCentre_;
  if (below && above) {
    px = v[1].x;
    py = v[1].y;
  } else if (below) {
    py = float(c + (v[1].x - x) * tanAngle_);
  } else if (above) {
    py = float(c - (v[1].x - x) * tanAngle_);
  } else {
    py = y;
  }
}

uint32_t ColorWheel::ToGrey(uint32_t rgb) {
  const double red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  const uint32_t g = cwd::LowByte(0.299 * red + 0.587 * green + 0.114 * blue);
  return g << 16 | g << 8 | g;
}

// --- Tracking ----------------------------------------------------------------------

void ColorWheel::WriteValue() {
  if (auto* value = dynamic_cast<db::TypedDataSource<uint32_t>*>(GetDataSource()))
    value->SetValue(currentColor_);
}

bool ColorWheel::TrackMouseDown(int32_t x, int32_t y) {
  tracking_ = trackingRing_ = trackingTriangle_ = false;
  const int32_t dx = centreX_ - x, dy = y - centreY_;
  if (OnRing(dx, dy)) {
    currentColor_ = RingValueAt(dx, dy);
    trackingRing_ = true;
  } else if (IsInTriangle(float(x), float(y))) {
    currentColor_ = TriangleValueAt(x, y);
    trackingTriangle_ = true;
  }
  tracking_ = trackingRing_ || trackingTriangle_;
  if (tracking_) WriteValue();
  return tracking_;
}

bool ColorWheel::TrackMouseDrag(int32_t x, int32_t y) {
  if (trackingRing_) {
    currentColor_ = RingValueAt(centreX_ - x, y - centreY_);
  } else if (trackingTriangle_) {
    float px = float(x), py = float(y);
    if (!IsInTriangle(px, py)) ClampToTriangle(px, py);
    currentColor_ = TriangleValueAt(px, py);
  } else {
    return false;
  }
  WriteValue();
  return true;
}

bool ColorWheel::TrackMouseUp() {
  tracking_ = trackingRing_ = trackingTriangle_ = false;
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
