#include "app/framework/mac/ColorWheelPeer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/framework/mac/Color.h"
#include "rip/HlsFloat.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace color_wheel_peer_detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTan30 = 0.57735026918962573;

int16_t clamp16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint8_t premultiplied(uint8_t colour, uint8_t alpha) {
  return static_cast<uint8_t>(double(colour) * (double(alpha) / 255.0) + 0.5);
}

}  // namespace color_wheel_peer_detail

namespace cwp = color_wheel_peer_detail;

ColorWheel::ColorWheel(IFrameworkObject* parent) : Framework::ColorWheel(parent) {}

ColorWheel::~ColorWheel() {
  // Handlers first, while the pane still exists; then the pane.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
  FreeImages();
}

WindowRef ColorWheel::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void ColorWheel::Create() {
  const QDRect bounds = bp::qd_rect(0, 0, Utility::ZeroWhenUnset(Width().Resolve()),
                                    Utility::ZeroWhenUnset(Height().Resolve()));
  WindowRef window = GetWindow();
  if (window != nullptr) bp::CreateUserPaneControl(window, &bounds, 0, &control_);
  if (control_ != nullptr) {
    bp::SetControlVisibility(control_, true, true);
    InstallDrawHandler();
    const EventTypeSpec mouse[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                   {bp::kEventClassMouse, bp::kEventMouseUp},
                                   {bp::kEventClassMouse, bp::kEventMouseDragged}};
    InstallWindowHandler(3, mouse);
  }
  ColorWheel::Relayout();
  Framework::ColorWheel::Create();
}

void ColorWheel::FitToParent() {
  IFrameworkObject* parent = GetParent();
  if (parent == nullptr) return;
  const Rect local = parent->GetLocalBounds();
  const Point origin = parent->GetClientOrigin();
  Width().Set(local.width);
  Height().Set(local.height);
  // The pane's own pixels grow downward, so the top-down client position
  // is the pane's position as it is.
  X().Set(origin.x);
  Y().Set(origin.y);
}

void ColorWheel::Relayout() {
  Framework::ColorWheel::Relayout();
  FitToParent();
  if (control_ == nullptr) return;
  bp::MoveControl(control_, cwp::clamp16(Utility::ZeroWhenUnset(X().Resolve())),
                  cwp::clamp16(Utility::ZeroWhenUnset(Y().Resolve())));
  // The wheel paints through its pane, so the pane must cover what it
  // paints.
  bp::SizeControl(control_, cwp::clamp16(Utility::ZeroWhenUnset(Width().Resolve())),
                  cwp::clamp16(Utility::ZeroWhenUnset(Height().Resolve())));
}

void ColorWheel::Plot(Image image, int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                      uint8_t blue) {
  uint8_t* bytes = images_[image].get();
  const int32_t d = imageDiameter;
  if (bytes == nullptr || x < 0 || y < 0 || x >= d || y >= d) return;
  uint8_t* p = bytes + (static_cast<size_t>(y) * static_cast<size_t>(d) + size_t(x)) * 4;
  p[0] = alpha;
  p[1] = cwp::premultiplied(red, alpha);
  p[2] = cwp::premultiplied(green, alpha);
  p[3] = cwp::premultiplied(blue, alpha);
}

void ColorWheel::PlotRingPixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                               uint8_t blue, bool colourful) {
  Plot(colourful ? kColourRing : kGreyRing, x, y, alpha, red, green, blue);
}

void ColorWheel::PlotTrianglePixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                                   uint8_t blue, bool colourful) {
  Plot(colourful ? kColourTriangle : kGreyTriangle, x, y, alpha, red, green, blue);
}

void ColorWheel::FreeImages() {
  for (auto& image : images_) image.reset();
}

void ColorWheel::RefreshAppearance() {
  if (control_ != nullptr) bp::HIViewSetNeedsDisplay(control_, true);
}

bool ColorWheel::IsColourful() const {
  return IsEnabledState() || IsWindowActive();
}

OSStatus ColorWheel::Draw(CGContextRef context) {
  DrawWheel(context);
  return bp::kNoErr;
}

void ColorWheel::DrawWheel(CGContextRef context) {
  FitToParent();
  const int32_t width = Utility::ZeroWhenUnset(Width().Resolve());
  const int32_t height = Utility::ZeroWhenUnset(Height().Resolve());
  const int32_t d = std::min(width, height);
  if (d != imageDiameter) {
    imageDiameter = d;
    FreeImages();
  }
  const int32_t hue = static_cast<int32_t>(GetCurrentColor() >> 24);
  if (hue != imageHue) {
    imageHue = hue;
    // The grey triangle keeps the hue it was rendered with: in grey the
    // difference is slight, and a hue drag then renders one image only.
    images_[kColourTriangle].reset();
  }
  if (d <= 0) return;
  const size_t size = static_cast<size_t>(d) * static_cast<size_t>(d) * 4;
  for (int image = 0; image < kImageCount; ++image) {
    if (images_[image] != nullptr) continue;
    images_[image].reset(new (std::nothrow) uint8_t[size]());
    ++builds_[image];
    const bool colourful = image == kColourRing || image == kColourTriangle;
    if (image == kColourRing || image == kGreyRing)
      RenderRing(d, GetThickness(), GetAlphaWidth(), colourful);
    else
      RenderTriangle(d, GetThickness(), GetAlphaWidth(), colourful);
  }
  if (images_[kColourRing] == nullptr || images_[kColourTriangle] == nullptr) return;
  if (context == nullptr) return;

  const bool colourful = IsColourful();
  const uint32_t value = GetCurrentColor();
  uint32_t swatch = 0;
  if (colourful) {
    swatch = hls_to_rgb_float(value);
  } else {
    const uint32_t l = (value >> 8) & 0xFF;
    swatch = l << 16 | l << 8 | l;
  }
  const uint8_t* ring = images_[colourful ? kColourRing : kGreyRing].get();
  const uint8_t* triangle = images_[colourful ? kColourTriangle : kGreyTriangle].get();

  context->SaveState();
  // Images, disc and markers share the image's d x d square, so what is
  // drawn and what is hit agree even in a pane that is not square.
  Utility::DrawingTraits* traits = GetDrawingTraits();
  const Utility::ColorARGB grey{255, 217, 217, 217};
  const Utility::ColorARGB back =
      traits != nullptr ? traits->GetColor(Utility::DrawingTraits::kBackground, grey) : grey;
  Utility::Color(back.alpha, back.red, back.green, back.blue).SetFillColor(context);
  context->AddEllipseInRect(0, 0, d, d);
  context->FillPath(context->FillColor());
  context->DrawPremultipliedArgbBytes(ring, d, d, 0, 0, d, d);
  context->DrawPremultipliedArgbBytes(triangle, d, d, 0, 0, d, d);

  const FloatPoint* v = GetTriangleVertices();
  const float thickness = static_cast<float>(GetThickness());
  const float across = v[0].x - thickness;
  const float side = 0.75f * across;
  const float centre = v[1].y;
  const double sx = 1.0f + thickness + across / 2 - side / 2;
  const double sy = centre - side / 2;
  if (side > 0) {
    context->AddEllipseInRect(sx, sy, side, side);
    context->FillPath({((swatch >> 16) & 0xFF) / 255.0, ((swatch >> 8) & 0xFF) / 255.0,
                       (swatch & 0xFF) / 255.0, 1.0});
    context->AddEllipseInRect(sx, sy, side, side);
    context->StrokePath({0.25, 0.25, 0.25, 1.0}, 2.0);
  }
  DrawMarkers(context);
  context->RestoreState();
}

void ColorWheel::DrawMarkers(CGContextRef context) {
  if (context == nullptr) return;
  const bp::cg::ColorComponents pen{GetPenRed() / 255.0, GetPenGreen() / 255.0,
                                    GetPenBlue() / 255.0, 1.0};
  const double lineWidth = GetPenWidth();
  const uint32_t value = GetCurrentColor();
  const double hue = double(value >> 24), saturation = double((value >> 16) & 0xFF),
               lightness = double((value >> 8) & 0xFF);

  // The hue sector: hue 0 straight below the centre, rising hue clockwise
  // on the screen (left at 64, above at 128, right at 192). With y down,
  // an angle of pi/2 points downward.
  const float inner = static_cast<float>(GetInnerRadius() + 1.0);
  const float outer = static_cast<float>(GetOuterRadius() - 2.0);
  const double theta = hue / 255.0 * 2.0 * cwp::kPi + cwp::kPi / 2;
  const double w = GetAngleWidth();
  const double sum = double(inner) + double(outer);
  const double cosine = sum > 0 ? 1.0 - w * w / (2.0 * sum * sum) : 1.0;
  const double alpha = std::acos(std::clamp(cosine, -1.0, 1.0));
  const double t1 = theta - alpha / 2, t2 = theta + alpha / 2;
  const double ox = GetCentreX(), oy = GetCentreY();
  context->MoveTo(ox + inner * std::cos(t1), oy + inner * std::sin(t1));
  context->LineTo(ox + outer * std::cos(t1), oy + outer * std::sin(t1));
  context->AddArc(ox, oy, outer, t1, t2);
  context->LineTo(ox + inner * std::cos(t2), oy + inner * std::sin(t2));
  context->AddArc(ox, oy, inner, t2, t1, true);
  context->ClosePath();
  context->StrokePath(pen, lineWidth);

  // The crosshair: lightness 255 at the top point, 0 at the bottom one,
  // saturation from the left edge to the right edges at that height.
  const FloatPoint* v = GetTriangleVertices();
  const double centre = v[1].y;
  const double half = (double(v[0].y) - double(v[2].y)) / 2;
  double y = (centre - half) + (1.0 - lightness / 255.0) * 2.0 * half;
  double x = v[0].x + (saturation / 255.0) * (half - std::fabs(centre - y)) / cwp::kTan30;
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!IsInTriangle(fx, fy)) ClampToTriangle(fx, fy);
  x = fx;
  y = fy;
  const double r = GetCrosshairRadius();
  context->MoveTo(x - r, y - r);
  context->LineTo(x + r, y - r);
  context->LineTo(x + r, y + r);
  context->LineTo(x - r, y + r);
  context->ClosePath();
  context->MoveTo(x - 3 * r, y);
  context->LineTo(x - r, y);
  context->MoveTo(x, y - 3 * r);
  context->LineTo(x, y - r);
  context->MoveTo(x + r, y);
  context->LineTo(x + 3 * r, y);
  context->MoveTo(x, y + r);
  context->LineTo(x, y + 3 * r);
  context->StrokePath(pen, lineWidth);
}

OSStatus ColorWheel::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  // Content coordinates of the window, as the pane's position is.
  QDPoint where{};
  if (!ContentMouseLocation(control_, event, &where)) return bp::kEventNotHandledErr;
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  const double r = GetCrosshairRadius();
  const auto px = static_cast<int32_t>(double(int64_t(where.h) - origin.x) - r);
  const auto py = static_cast<int32_t>(double(int64_t(where.v) - origin.y) - r);
  switch (bp::GetEventKind(event)) {
    case bp::kEventMouseDown:
      // The geometry the hit test needs comes from rendering.
      if (images_[kColourRing] == nullptr || images_[kColourTriangle] == nullptr)
        DrawWheel(nullptr);
      tracking_ = TrackMouseDown(px, py);
      return tracking_ ? bp::kNoErr : bp::kEventNotHandledErr;
    case bp::kEventMouseDragged:
      if (!tracking_) return bp::kEventNotHandledErr;
      return TrackMouseDrag(px, py) ? bp::kNoErr : bp::kEventNotHandledErr;
    case bp::kEventMouseUp:
      if (!tracking_) return bp::kEventNotHandledErr;
      tracking_ = false;
      TrackMouseUp();
      return bp::kNoErr;
    default:
      return bp::kEventNotHandledErr;
  }
}

}  // namespace Quarn::Brushwerk::Framework::Mac
